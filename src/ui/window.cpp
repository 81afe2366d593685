#include "ui/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include "core/log.h"
#include "ui/app.h"
#include "ui/attention.h"
#include "ui/assets.h"
#include "ui/images.h"
#include "ui/memory.h"
#include "ui/style.h"
#include "ui/terminal_input.h"
#include "ui/terminal_pairing.h"
#include "ui/terminal_prompt.h"

namespace tovarek {
namespace {

// Window sizes in points.
constexpr int initial_width = 560;
constexpr int initial_height = 660;
constexpr int minimum_width = 520;
constexpr int minimum_height = 620;

// Without input the window wakes this often to ask for the permissions (when their watch says
// so) and to compare the shared state with what it shows; it draws only when one changed.
constexpr auto check_interval = std::chrono::milliseconds(500);

// Frames drawn straight after input: a click or a hover takes ImGui a frame or two to settle.
constexpr int settling_frames = 2;
// Frames drawn because of input come at most this often: pointer motion over the window would
// otherwise draw a frame per X event, which cost most of a core with a software renderer.
constexpr auto min_frame_interval = std::chrono::milliseconds(33);

struct GlfwLibrary {
    GlfwLibrary() = default;
    GlfwLibrary(const GlfwLibrary&) = delete;
    GlfwLibrary& operator=(const GlfwLibrary&) = delete;
    ~GlfwLibrary() { glfwTerminate(); }
};

struct WindowDeleter {
    void operator()(GLFWwindow* window) const { glfwDestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<GLFWwindow, WindowDeleter>;

// ImGui's context with its GLFW and OpenGL 3 backends, for as long as this lives.
class ImGuiSession {
public:
    explicit ImGuiSession(GLFWwindow* window) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing about the window is kept between runs
        io.LogFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        glfw_ready_ = ImGui_ImplGlfw_InitForOpenGL(window, true);
        // GLSL 1.50 with a 3.2 core context runs on macOS and on Mesa alike.
        opengl_ready_ = glfw_ready_ && ImGui_ImplOpenGL3_Init("#version 150");
    }
    ImGuiSession(const ImGuiSession&) = delete;
    ImGuiSession& operator=(const ImGuiSession&) = delete;
    ~ImGuiSession() {
        if (opengl_ready_) ImGui_ImplOpenGL3_Shutdown();
        if (glfw_ready_) ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }

    bool ready() const { return opengl_ready_; }

private:
    bool glfw_ready_ = false;
    bool opengl_ready_ = false;
};

struct Scale {
    float pixels_per_point = 1.0f;
    float coords_per_point = 1.0f;  // GLFW screen coordinates, which ImGui also uses
};

// macOS counts screen coordinates in points and X11 in pixels; the content scale is pixels
// per point on both, and the framebuffer tells pixels per screen coordinate.
Scale window_scale(GLFWwindow* window) {
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    glfwGetWindowContentScale(window, &scale_x, &scale_y);
    int window_width = 0, window_height = 0, framebuffer_width = 0, framebuffer_height = 0;
    glfwGetWindowSize(window, &window_width, &window_height);
    glfwGetFramebufferSize(window, &framebuffer_width, &framebuffer_height);
    const float pixels_per_point = scale_x > 0.0f ? scale_x : 1.0f;
    const float pixels_per_coord = window_width > 0 && framebuffer_width > 0
                                       ? static_cast<float>(framebuffer_width) / window_width
                                       : 1.0f;
    return Scale{pixels_per_point, pixels_per_point / pixels_per_coord};
}

Error glfw_error(const char* fallback) {
    const char* description = nullptr;
    glfwGetError(&description);
    return Error{description != nullptr ? description : fallback};
}

// Set by the window's callbacks, on the main thread: the user did something to the window,
// or the system needs it drawn again (exposed, resized).
struct WindowEvents {
    bool input = false;
    bool rescaled = false;  // moved to a display of another content scale
};

void note_input(GLFWwindow* window) {
    static_cast<WindowEvents*>(glfwGetWindowUserPointer(window))->input = true;
}

// Installed before ImGui's backend, which calls them from its own callbacks.
void watch_input(GLFWwindow* window, WindowEvents& events) {
    glfwSetWindowUserPointer(window, &events);
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { note_input(w); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { note_input(w); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { note_input(w); });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { note_input(w); });
    glfwSetKeyCallback(window, [](GLFWwindow* w, int, int, int, int) { note_input(w); });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int) { note_input(w); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { note_input(w); });
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float, float) {
        static_cast<WindowEvents*>(glfwGetWindowUserPointer(w))->rescaled = true;
        note_input(w);
    });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { note_input(w); });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) { note_input(w); });
}

// The atlas's pixels go to the texture; the copies in memory are not needed after that.
void upload_fonts() {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    ImGui::GetIO().Fonts->ClearTexData();
}

// With TOVAREK_GLYPH_REPORT set, each rebuild of the atlas says which characters shown it
// lacks: a check for tests and for users whose names show replacement boxes.
void report_glyphs(const FontBook& fonts) {
    static const bool wanted = std::getenv("TOVAREK_GLYPH_REPORT") != nullptr;
    if (!wanted) return;
    const std::string missing = fonts.missing();
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    log_error("glyph atlas " + std::to_string(atlas.TexWidth) + "x" + std::to_string(atlas.TexHeight) +
              ", missing: " + (missing.empty() ? std::string("none") : missing));
}

void draw_frame(GLFWwindow* window, WindowApp& app) {
    // A frame that shows characters the atlas lacks is made again once the atlas has them, so
    // that no frame with a missing glyph reaches the screen. The last attempt keeps its atlas:
    // its draw data refers to that texture.
    constexpr int attempts = 3;
    bool rebuilt = false;
    for (int attempt = 1;; ++attempt) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        update_frame(app);
        ImGui::Render();
        if (attempt == attempts || !app.fonts.update()) break;
        upload_fonts();
        rebuilt = true;
    }
    if (rebuilt) {
        report_glyphs(app.fonts);
        release_free_memory();  // baking takes a few megabytes for a moment
    }

    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    const ImVec4 fill = to_imvec4(palette::panel_fill);
    glClearColor(fill.x, fill.y, fill.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

// What the window tells beyond its panel: a phone waiting raises it, asks for attention and
// shows in the title; the page's address goes to the terminal when asked for.
struct Outside {
    bool print_pairing = false;
    std::optional<std::uint64_t> prompt;
    std::optional<std::string> printed;
};

void tell_outside(GLFWwindow* window, const WindowApp& app, Outside& outside) {
    if (!app.drawn) return;
    if (app.drawn->prompt != outside.prompt) {
        outside.prompt = app.drawn->prompt;
        glfwSetWindowTitle(window, outside.prompt ? "Tovarek \xE2\x80\x94 a phone is waiting" : "Tovarek");
        if (outside.prompt) {
            ask_for_attention(window);
        } else {
            withdraw_attention(window);
        }
    }
    if (outside.print_pairing && app.drawn->pairing_address && app.drawn->pairing_address != outside.printed) {
        outside.printed = app.drawn->pairing_address;
        print_pairing_address(*outside.printed);
    }
}

// Another start of the agent asked for the window: un-minimized, shown and given the focus
// (on X11 through the window manager's activation request where it has one).
void bring_to_front(GLFWwindow* window) {
    if (glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE) glfwRestoreWindow(window);
    glfwShowWindow(window);
    glfwFocusWindow(window);
}

// Draws a frame only when something changed: input, the shared state or the permissions
// (looked at every half second), or characters the atlas still lacks.
// The smallest size the panel fits in, in the window system's coordinates.
void limit_size(GLFWwindow* window, const Scale& scale) {
    glfwSetWindowSizeLimits(window, static_cast<int>(std::lround(minimum_width * scale.coords_per_point)),
                            static_cast<int>(std::lround(minimum_height * scale.coords_per_point)), GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
}

// Dragged between a standard and a Retina display: the text is baked again for the new one.
void rescale(GLFWwindow* window, WindowApp& app) {
    const Scale scale = window_scale(window);
    app.coords_per_point = scale.coords_per_point;
    app.fonts.rescale(scale.pixels_per_point, scale.coords_per_point);
    limit_size(window, scale);
}

void run_event_loop(GLFWwindow* window, WindowApp& app, WindowEvents& events, Outside& outside,
                    platform::InstanceLock* instance) {
    using Clock = std::chrono::steady_clock;
    const auto needs_frame = [&] { return app.drawn != current_scene(app) || app.fonts.stale(); };
    auto next_check = Clock::now() + check_interval;
    auto last_frame = Clock::now();
    int settling = 0;
    draw_frame(window, app);
    tell_outside(window, app, outside);
    release_free_memory();  // start-up's decoded images, first atlas and shader compilation
    while (!glfwWindowShouldClose(window)) {
        if (settling > 0 || events.input || needs_frame()) {
            glfwPollEvents();
        } else {
            const std::chrono::duration<double> wait = next_check - Clock::now();
            glfwWaitEventsTimeout(std::max(0.0, wait.count()));
        }
        if (instance != nullptr && platform::take_show_requests(*instance)) {
            bring_to_front(window);
            events.input = true;
        }
        if (Clock::now() >= next_check) {
            ask_system_when_due(app);  // when the permission watch says so
            next_check = Clock::now() + check_interval;
        }
        if (std::exchange(events.rescaled, false)) rescale(window, app);
        if (std::exchange(events.input, false)) settling = settling_frames + 1;
        if (settling == 0 && !needs_frame()) continue;
        if (settling > 0) --settling;

        const auto since_last = Clock::now() - last_frame;
        if (since_last < min_frame_interval) {
            // Input that arrives meanwhile is queued, and a quick click still shows in the next frame.
            std::this_thread::sleep_for(min_frame_interval - since_last);
            glfwPollEvents();
        }
        draw_frame(window, app);
        tell_outside(window, app, outside);
        last_frame = Clock::now();
    }
}

}  // namespace

Result<void> run_window(SharedState state, platform::InputRoute& input, platform::InstanceLock* instance,
                        bool print_pairing) {
    std::optional<RgbaImage> icon = decode_png_rgba(assets::app_icon_png());
    if (!icon) return Error{"app icon should decode"};

    if (glfwInit() != GLFW_TRUE) return glfw_error("the window system could not be initialised");
    const GlfwLibrary library;

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    // The panel is flat: without depth and stencil buffers a software renderer keeps two
    // window-sized buffers fewer.
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown once its limits and icon are set
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);  // points, where coordinates are pixels
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Tovarek");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "tovarek");
    const WindowHandle window(
        glfwCreateWindow(initial_width, initial_height, "Tovarek", nullptr, nullptr));
    if (!window) return glfw_error("the window could not be created");
    glfwMakeContextCurrent(window.get());
    glfwSwapInterval(1);

    const Scale scale = window_scale(window.get());
    limit_size(window.get(), scale);
    GLFWimage image{icon->width, icon->height, const_cast<unsigned char*>(icon->pixels.data())};
    glfwSetWindowIcon(window.get(), 1, &image);
    icon.reset();  // the window system has its copy

    WindowEvents events;
    watch_input(window.get(), events);
    const ImGuiSession imgui(window.get());
    if (!imgui.ready()) return Error{"the OpenGL 3.2 drawing context could not be used"};
    // A phone asking to be allowed wakes the event loop, so that the prompt shows at once.
    const auto approvals = state.approvals;
    approvals->set_on_change([] { glfwPostEmptyEvent(); });
    const auto notices = state.notices;
    notices->set_on_change([] { glfwPostEmptyEvent(); });
    // A used secret, a phone connecting or leaving, a phone remembered: shown at once.
    const SharedState watched = state;
    watched.pairing_secret->set_on_change([] { glfwPostEmptyEvent(); });
    watched.phones->set_on_change([] { glfwPostEmptyEvent(); });
    watched.connected->set_on_change([] { glfwPostEmptyEvent(); });
    // Nobody sees this window: a phone waiting is asked about on the terminal as well.
    std::optional<TerminalPrompt> terminal_prompt;
    if (print_pairing && is_terminal(standard_input)) terminal_prompt.emplace(state.approvals, standard_input);
    WindowApp app = make_app(std::move(state), input, scale.pixels_per_point, scale.coords_per_point);
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    ImGui::GetIO().Fonts->ClearTexData();
    report_glyphs(app.fonts);

    glfwShowWindow(window.get());
    Outside outside{.print_pairing = print_pairing, .prompt = std::nullopt, .printed = std::nullopt};
    run_event_loop(window.get(), app, events, outside, instance);
    approvals->set_on_change({});
    notices->set_on_change({});
    watched.pairing_secret->set_on_change({});
    watched.phones->set_on_change({});
    watched.connected->set_on_change({});
    return {};
}

}  // namespace tovarek
