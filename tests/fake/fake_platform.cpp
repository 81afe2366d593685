// Tests: a recording stand-in for the platform seam.
#include "fake/fake_platform.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace tovarek::platform {

struct InstanceLock {};

namespace {

std::mutex recording_mutex;
std::vector<fake::Event> recording;
int next_id = 1;
bool fail_creation = false;
bool trusted = true;
bool media_keys_posted = true;
bool screen_capture = true;
StartAtLoginStatus starts_at_login = StartAtLoginStatus::off;
bool other_build_allowed = false;
int input_permission_requests = 0;
std::optional<std::string> start_at_login_failure;
std::optional<std::string> start_at_login_blocker;
int start_at_login_change_count = 0;
bool instance_taken = false;
std::optional<std::string> key_failure;
std::size_t key_failure_at = 0;
std::vector<fake::KeyCall> key_call_list;

// Records every call with the number of the device that made it.
class FakeDevice final : public InputDevice {
public:
    explicit FakeDevice(int id) : id_(id) {}
    ~FakeDevice() override { record(fake::Event::Kind::released_handle); }

    void move_by(std::int32_t dx, std::int32_t dy) override { record(fake::Event::Kind::move, dx, dy); }
    void flush() override { record(fake::Event::Kind::flush); }
    void scroll(ScrollAxis axis, std::int32_t n) override {
        record(axis == ScrollAxis::vertical ? fake::Event::Kind::scroll_vertical : fake::Event::Kind::scroll_horizontal, n);
    }
    void press(Button b) override { record(fake::Event::Kind::press, 0, 0, b); }
    void release(Button b) override { record(fake::Event::Kind::release, 0, 0, b); }
    void click(Button b) override { record(fake::Event::Kind::click, 0, 0, b); }

    bool post_media_key(MediaKey key) override {
        std::lock_guard lock(recording_mutex);
        if (!media_keys_posted) return false;
        recording.push_back({.handle = id_, .kind = fake::Event::Kind::media_key, .key = key});
        return true;
    }

    Result<void> post_key(MacKeyCode key, const Modifiers& modifiers) override {
        return record_key(fake::KeyCall::Kind::key, KeyAction{key, modifiers}, 1);
    }
    Result<void> type_text(std::string_view text, const Modifiers& modifiers) override {
        return record_key(fake::KeyCall::Kind::text, KeyAction{std::string(text), modifiers}, 1);
    }
    Result<void> delete_backward(std::uint64_t count) override {
        return record_key(fake::KeyCall::Kind::delete_backward, KeyAction{MacKeyCode::backspace, {}}, count);
    }
    Result<void> hold_modifiers(const Modifiers& modifiers) override {
        std::lock_guard lock(recording_mutex);
        recording.push_back({.handle = id_, .kind = fake::Event::Kind::hold_modifiers, .modifiers = modifiers});
        return {};
    }

private:
    void record(fake::Event::Kind kind, std::int32_t a = 0, std::int32_t b = 0, Button button = Button::left) {
        std::lock_guard lock(recording_mutex);
        recording.push_back({id_, kind, a, b, button});
    }

    Result<void> record_key(fake::KeyCall::Kind kind, KeyAction action, std::uint64_t count) {
        std::lock_guard lock(recording_mutex);
        key_call_list.push_back({id_, kind, std::move(action), count});
        if (key_failure && (key_failure_at == 0 || key_failure_at == key_call_list.size())) return Error{*key_failure};
        return {};
    }

    int id_;
};

class FakeRoute final : public InputRoute {
public:
    InputDevicePtr open_device() override {
        std::lock_guard lock(recording_mutex);
        if (fail_creation) return nullptr;
        return std::make_unique<FakeDevice>(next_id++);
    }
    bool input_allowed() override {
        std::lock_guard lock(recording_mutex);
        return trusted;
    }
    bool reaches_only_x11_applications() override { return false; }
    std::vector<std::string> status_lines() override { return {}; }
    void stop() override {}
};

}  // namespace

std::shared_ptr<InputRoute> open_input_route() { return std::make_shared<FakeRoute>(); }

void prepare_input_thread() {}

void open_accessibility_settings() {}
bool screen_capture_allowed() {
    std::lock_guard lock(recording_mutex);
    return screen_capture;
}
void open_screen_recording_settings() {}
void ask_for_screen_capture_permission() {}
void ask_for_input_permission() {
    std::lock_guard lock(recording_mutex);
    ++input_permission_requests;
}
void remember_permission_allowed(Permission) {}
bool permission_allowed_to_other_build(Permission) {
    std::lock_guard lock(recording_mutex);
    return other_build_allowed;
}
void prepare_environment() {}
// The macOS keys, as the tests of the key actions expect them.
KeyAction zoom_shortcut(Zoom zoom) {
    return {zoom == Zoom::in ? MacKeyCode::equal : MacKeyCode::minus, {Modifier::option, Modifier::command}};
}

std::string screenshot_folder(const std::string& home) { return home + "/Pictures"; }

std::size_t screenshot_file_count() { return 1; }

StartAtLoginStatus start_at_login_status() {
    std::lock_guard lock(recording_mutex);
    return starts_at_login;
}

std::optional<std::string> start_at_login_unavailable() {
    std::lock_guard lock(recording_mutex);
    return start_at_login_blocker;
}

void open_login_items_settings() {}

Result<void> set_start_at_login(bool enabled) {
    std::lock_guard lock(recording_mutex);
    ++start_at_login_change_count;
    if (start_at_login_failure) return Error{*start_at_login_failure};
    starts_at_login = enabled ? StartAtLoginStatus::on : StartAtLoginStatus::off;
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

bool ask_running_instance_to_show() { return false; }

bool take_show_requests(InstanceLock&) { return false; }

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
    starts_at_login = StartAtLoginStatus::off;
    other_build_allowed = false;
    input_permission_requests = 0;
    start_at_login_failure.reset();
    start_at_login_blocker.reset();
    start_at_login_change_count = 0;
    key_failure.reset();
    key_failure_at = 0;
    key_call_list.clear();
}

std::vector<KeyCall> key_calls() {
    std::lock_guard lock(recording_mutex);
    return key_call_list;
}

void set_key_failure(std::optional<std::string> message, std::size_t at) {
    std::lock_guard lock(recording_mutex);
    key_failure = std::move(message);
    key_failure_at = at;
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
    set_start_at_login_status(enabled ? StartAtLoginStatus::on : StartAtLoginStatus::off);
}

void set_start_at_login_status(StartAtLoginStatus status) {
    std::lock_guard lock(recording_mutex);
    starts_at_login = status;
}

void set_allowed_to_other_build(bool allowed) {
    std::lock_guard lock(recording_mutex);
    other_build_allowed = allowed;
}

int input_permission_requested() {
    std::lock_guard lock(recording_mutex);
    return input_permission_requests;
}

void set_start_at_login_failure(std::optional<std::string> message) {
    std::lock_guard lock(recording_mutex);
    start_at_login_failure = std::move(message);
}

void set_start_at_login_unavailable(std::optional<std::string> reason) {
    std::lock_guard lock(recording_mutex);
    start_at_login_blocker = std::move(reason);
}

int start_at_login_changes() {
    std::lock_guard lock(recording_mutex);
    return start_at_login_change_count;
}

}  // namespace fake
}  // namespace tovarek::platform
