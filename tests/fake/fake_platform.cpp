// Tests: a recording stand-in for the platform seam.
#include "fake/fake_platform.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace tovarek::platform {

struct InputDevice {
    int id = 0;
};

struct InstanceLock {};

namespace {

std::mutex recording_mutex;
std::vector<fake::Event> recording;
int next_id = 1;
bool fail_creation = false;
bool trusted = true;
bool media_keys_posted = true;
bool screen_capture = true;
bool starts_at_login = false;
std::optional<std::string> start_at_login_failure;
int start_at_login_change_count = 0;
bool instance_taken = false;
bool keys_typed_in_process = false;
std::optional<std::string> key_failure;
std::vector<KeyAction> typed_actions;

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

bool post_media_key(InputDevice& s, MediaKey key) {
    std::lock_guard lock(recording_mutex);
    if (!media_keys_posted) return false;
    recording.push_back({.handle = s.id, .kind = fake::Event::Kind::media_key, .key = key});
    return true;
}

bool accessibility_trusted() {
    std::lock_guard lock(recording_mutex);
    return trusted;
}
bool input_reaches_only_x11_applications() { return false; }
std::vector<std::string> input_route_status() { return {}; }
void open_accessibility_settings() {}
bool screen_capture_allowed() {
    std::lock_guard lock(recording_mutex);
    return screen_capture;
}
void open_screen_recording_settings() {}
void prepare_environment() {}
// Unless a test asks for in-process typing, key scripts go to the recording osascript on PATH,
// as on X11.
std::optional<Result<void>> perform_key_action(const KeyAction& action) {
    std::lock_guard lock(recording_mutex);
    if (!keys_typed_in_process) return std::nullopt;
    typed_actions.push_back(action);
    if (key_failure) return Result<void>(Error{*key_failure});
    return Result<void>();
}

bool start_at_login_enabled() {
    std::lock_guard lock(recording_mutex);
    return starts_at_login;
}

Result<void> set_start_at_login(bool enabled) {
    std::lock_guard lock(recording_mutex);
    ++start_at_login_change_count;
    if (start_at_login_failure) return Error{*start_at_login_failure};
    starts_at_login = enabled;
    return {};
}

void InstanceLockDeleter::operator()(InstanceLock* lock) const {
    {
        std::lock_guard guard(recording_mutex);
        instance_taken = false;
    }
    delete lock;
}

Result<InstanceLockPtr> lock_single_instance() {
    std::lock_guard lock(recording_mutex);
    if (instance_taken) return InstanceLockPtr();
    instance_taken = true;
    return InstanceLockPtr(new InstanceLock);
}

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
    media_keys_posted = true;
    screen_capture = true;
    starts_at_login = false;
    start_at_login_failure.reset();
    start_at_login_change_count = 0;
    keys_typed_in_process = false;
    key_failure.reset();
    typed_actions.clear();
}

void set_keys_typed_in_process(bool typed, std::optional<std::string> failure) {
    std::lock_guard lock(recording_mutex);
    keys_typed_in_process = typed;
    key_failure = std::move(failure);
}

std::vector<KeyAction> typed_key_actions() {
    std::lock_guard lock(recording_mutex);
    return typed_actions;
}

void set_creation_fails(bool fails) {
    std::lock_guard lock(recording_mutex);
    fail_creation = fails;
}

void set_trusted(bool value) {
    std::lock_guard lock(recording_mutex);
    trusted = value;
}

void set_media_keys_posted(bool posted) {
    std::lock_guard lock(recording_mutex);
    media_keys_posted = posted;
}

void set_screen_capture_allowed(bool allowed) {
    std::lock_guard lock(recording_mutex);
    screen_capture = allowed;
}

void set_starts_at_login(bool enabled) {
    std::lock_guard lock(recording_mutex);
    starts_at_login = enabled;
}

void set_start_at_login_failure(std::optional<std::string> message) {
    std::lock_guard lock(recording_mutex);
    start_at_login_failure = std::move(message);
}

int start_at_login_changes() {
    std::lock_guard lock(recording_mutex);
    return start_at_login_change_count;
}

}  // namespace fake
}  // namespace tovarek::platform
