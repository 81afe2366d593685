// Tests: a recording stand-in for the platform seam.
#include "fake/fake_platform.h"

#include <mutex>

namespace tovarek::platform {

struct InputDevice {
    int id = 0;
};

namespace {

std::mutex recording_mutex;
std::vector<fake::Event> recording;
int next_id = 1;
bool fail_creation = false;
bool trusted = true;

void record(const InputDevice& device, fake::Event::Kind kind, std::int32_t a = 0, std::int32_t b = 0,
            Button button = Button::left) {
    std::lock_guard lock(recording_mutex);
    recording.push_back({device.id, kind, a, b, button});
}

}  // namespace

void InputDeviceDeleter::operator()(InputDevice* device) const {
    if (device != nullptr) record(*device, fake::Event::Kind::released_handle);
    delete device;
}

InputDevicePtr open_input_device() {
    std::lock_guard lock(recording_mutex);
    if (fail_creation) return nullptr;
    return InputDevicePtr(new InputDevice{next_id++});
}

void move_pointer_by(InputDevice& s, std::int32_t dx, std::int32_t dy) { record(s, fake::Event::Kind::move, dx, dy); }
void scroll_lines_vertical(InputDevice& s, std::int32_t n) { record(s, fake::Event::Kind::scroll_vertical, n); }
void scroll_lines_horizontal(InputDevice& s, std::int32_t n) { record(s, fake::Event::Kind::scroll_horizontal, n); }
void press_button(InputDevice& s, Button b) { record(s, fake::Event::Kind::press, 0, 0, b); }
void release_button(InputDevice& s, Button b) { record(s, fake::Event::Kind::release, 0, 0, b); }
void click_button(InputDevice& s, Button b) { record(s, fake::Event::Kind::click, 0, 0, b); }
void release_held_buttons(InputDevice& s) { record(s, fake::Event::Kind::release_held); }
void flush_input(InputDevice& s) { record(s, fake::Event::Kind::flush); }
void prepare_input_thread() {}

bool accessibility_trusted() {
    std::lock_guard lock(recording_mutex);
    return trusted;
}
void open_accessibility_settings() {}
void prepare_environment() {}

namespace fake {

std::vector<Event> events() {
    std::lock_guard lock(recording_mutex);
    std::vector<Event> out;
    for (const auto& e : recording) {
        if (e.kind != Event::Kind::flush) out.push_back(e);
    }
    return out;
}

std::vector<Event> calls() {
    std::lock_guard lock(recording_mutex);
    return recording;
}

void reset() {
    std::lock_guard lock(recording_mutex);
    recording.clear();
    fail_creation = false;
    trusted = true;
}

void set_creation_fails(bool fails) {
    std::lock_guard lock(recording_mutex);
    fail_creation = fails;
}

void set_trusted(bool value) {
    std::lock_guard lock(recording_mutex);
    trusted = value;
}

}  // namespace fake
}  // namespace tovarek::platform
