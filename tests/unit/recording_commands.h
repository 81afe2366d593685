#pragma once

// A fixture that puts recording stand-ins for osascript and screencapture first on PATH.
// Each run appends its program name and arguments to a record file; runs() reads them back.
// The osascript stand-in prints the file output() names (if present) and $TOVAREK_FAKE_NOISE
// on standard error, exits with status() for every run, and with 1 on run fail_at().

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovarek::testing {

class RecordingCommands : public ::testing::Test {
protected:
    using Run = std::vector<std::string>;
    using Runs = std::vector<Run>;

    void SetUp() override {
        char pattern[] = "/tmp/tovarek-commands-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        write_program("osascript",
                      // Arithmetic expansion drops the spaces that BSD wc pads its count with.
                      "n=$(( $(tr -cd '\\036' < \"$TOVAREK_RECORD\" | wc -c) ))\n"
                      "[ \"$n\" = \"${TOVAREK_FAKE_FAIL_AT:-0}\" ] && exit 1\n"
                      "[ -f \"$TOVAREK_FAKE_OUTPUT\" ] && cat \"$TOVAREK_FAKE_OUTPUT\"\n"
                      "[ -n \"$TOVAREK_FAKE_NOISE\" ] && echo \"$TOVAREK_FAKE_NOISE\" >&2\n"
                      "exit \"${TOVAREK_FAKE_STATUS:-0}\"\n");
        write_program("screencapture", "exit 0\n");
        std::ofstream touch(record_path());
        if (const char* path = std::getenv("PATH")) saved_path_ = path;
        pad_wc_like_bsd();
        set_path(dir_.string() + ":" + saved_path_.value_or("/usr/bin:/bin"));
        ::setenv("TOVAREK_RECORD", record_path().c_str(), 1);
        ::setenv("TOVAREK_FAKE_OUTPUT", (dir_ / "output").c_str(), 1);
    }

    void TearDown() override {
        if (saved_path_) {
            ::setenv("PATH", saved_path_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
        for (const char* name : {"TOVAREK_RECORD", "TOVAREK_FAKE_OUTPUT", "TOVAREK_FAKE_STATUS", "TOVAREK_FAKE_FAIL_AT", "TOVAREK_FAKE_NOISE"}) {
            ::unsetenv(name);
        }
        std::filesystem::remove_all(dir_);
    }

    static void set_path(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

    // What the stand-in prints on standard output from now on.
    void output(const std::string& bytes) { std::ofstream(dir_ / "output", std::ios::binary) << bytes; }
    // The screencapture stand-in fails from now on, as a capture the system refuses does.
    void fail_screencapture() { write_program("screencapture", "exit 1\n"); }
    void status(int code) { ::setenv("TOVAREK_FAKE_STATUS", std::to_string(code).c_str(), 1); }
    void fail_at(int run) { ::setenv("TOVAREK_FAKE_FAIL_AT", std::to_string(run).c_str(), 1); }

    // Leaves PATH holding only an empty folder, so that no osascript is found.
    void hide_commands() {
        const auto empty = dir_ / "empty";
        std::filesystem::create_directory(empty);
        set_path(empty.string());
    }

    std::vector<Run> runs() const {
        std::ifstream in(record_path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Run> result;
        Run run;
        std::string field;
        for (const char c : text) {
            if (c == '\037') {
                run.push_back(field);
                field.clear();
            } else if (c == '\036') {
                result.push_back(run);
                run.clear();
            } else {
                field += c;
            }
        }
        return result;
    }

    static Run osascript(const std::string& script) { return {"osascript", "-e", script}; }

    std::filesystem::path dir_;

private:
    std::filesystem::path record_path() const { return dir_ / "record"; }

    // The stand-ins run with a wc that right-aligns its count in eight columns as BSD wc does, so
    // that the counting that must hold on a Mac is exercised here too.
    void pad_wc_like_bsd() {
        std::string real_wc;
        const std::string search_path = saved_path_.value_or("/usr/bin:/bin");
        std::string_view path = search_path;
        while (real_wc.empty() && !path.empty()) {
            const auto colon = path.find(':');
            const auto candidate = std::filesystem::path(path.substr(0, colon)) / "wc";
            if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) real_wc = candidate;
            path.remove_prefix(colon == std::string_view::npos ? path.size() : colon + 1);
        }
        ASSERT_FALSE(real_wc.empty()) << "no wc on PATH";
        const auto wc = dir_ / "wc";
        std::ofstream(wc) << "#!/bin/sh\nprintf '%8s\\n' \"$('" << real_wc << "' \"$@\")\"\n";
        std::filesystem::permissions(wc, std::filesystem::perms::owner_all);
    }

    void write_program(const std::string& name, const std::string& body) {
        const auto path = dir_ / name;
        std::ofstream(path) << "#!/bin/sh\n"
                            << "{ printf '%s\\037' " << name << "; for a in \"$@\"; do printf '%s\\037' \"$a\"; done; "
                            << "printf '\\036'; } >> \"$TOVAREK_RECORD\"\n"
                            << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    std::optional<std::string> saved_path_;
};

}  // namespace tovarek::testing
