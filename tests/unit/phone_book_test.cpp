// The remembered phones: the file's text, the file itself (only a regular file of ours is read,
// and a new copy never writes through anything already there), and the list's bounds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/phone_book.h"

namespace tovarek {
namespace {

TEST(PhoneBookText, RoundTripAndDamage) {
    const std::vector<RememberedPhone> phones = {
        {RememberedPhone::By::key, std::string(32, 'a'), std::string(64, 'b'), {"10.0.0.9", "Tab\tand\nline 100% é"}, 1700000000},
        {RememberedPhone::By::address, {}, {}, {"192.168.1.4", ""}, 5},
    };
    EXPECT_EQ(parse_phone_book(phone_book_text(phones)), std::optional(phones));

    const std::string key_line = "key\t" + std::string(32, 'a') + "\t" + std::string(64, 'b') + "\t1\t10.0.0.9\tPad\n";
    const std::string head = "tovarek phones 1\n";
    EXPECT_TRUE(parse_phone_book(head));
    EXPECT_TRUE(parse_phone_book(head + key_line));
    std::string too_many = head;
    for (std::size_t i = 0; i <= max_remembered_phones; ++i) too_many += "address\t10.0.0." + std::to_string(i) + "\t1\tP\n";
    for (const std::string& damaged : {std::string(), std::string("{}"), head + key_line.substr(0, 20),
                                      head + "key\tshort\tkey\t1\t10.0.0.9\tPad\n", head + "address\t1.2.3.4\t-1\tPad\n",
                                      head + "address\t1.2.3.4\t1\tbad%zz\n", head + "phone\t1.2.3.4\t1\tPad\n",
                                      head + "address\t\t1\tPad\n", std::string("tovarek phones 2\n"), too_many}) {
        EXPECT_EQ(parse_phone_book(damaged), std::nullopt) << damaged.substr(0, 80);
    }
}

TEST(PhoneBookText, NamesAreCutToSixtyFourCharacters) {
    const struct {
        std::string name;
        std::string cut;
    } rows[] = {
        {"Pad", "Pad"},
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(65, 'a'), std::string(64, 'a')},
        {std::string(1 << 20, 'a'), std::string(64, 'a')},
        // Characters, not bytes: 70 two-byte letters keep 64 whole ones.
        {[] { std::string s; for (int i = 0; i < 70; ++i) s += "é"; return s; }(),
         [] { std::string s; for (int i = 0; i < 64; ++i) s += "é"; return s; }()},
        {"ok\xff", "ok\xEF\xBF\xBD"},
    };
    for (const auto& row : rows) EXPECT_EQ(cut_name(row.name), row.cut) << row.name.substr(0, 20);
}

struct TempFolder {
    TempFolder() {
        char pattern[] = "/tmp/tovarek-phones-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PhoneBookFile, KeptPrivateReplacedWholeAndADamagedFileSetAside) {
    TempFolder folder;
    const auto file = folder.path / "config" / "tovarek" / "phones";
    {
        PhoneBook book(file, [] { return std::int64_t{42}; });
        book.load();
        EXPECT_EQ(book.problem(), std::nullopt);
        book.remember({Remember::What::device_key, {"10.0.0.9", "Pad"}, std::string(32, '1'), std::string(64, 'a')});
        book.remember_address(Phone{"10.0.0.7", "App"});
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1) << "no temporary left";

    PhoneBook again(file, [] { return std::int64_t{43}; });
    again.load();
    ASSERT_EQ(again.list().size(), 2u);
    EXPECT_EQ(again.key_of(std::string(32, '1')), std::string(64, 'a'));
    EXPECT_TRUE(again.knows_address(Phone{"10.0.0.7", "App"}));
    EXPECT_TRUE(again.forget(again.list().front()));
    again.flush();
    EXPECT_EQ(read_all(file).find(std::string(64, 'a')), std::string::npos) << "a forgotten key leaves the file";

    std::ofstream(file, std::ios::trunc) << "tovarek phones 1\ngarbage\n";
    PhoneBook damaged(file, [] { return std::int64_t{44}; });
    damaged.load();
    EXPECT_TRUE(damaged.list().empty());
    ASSERT_TRUE(damaged.problem());
    EXPECT_NE(damaged.problem()->find("phones.damaged-44"), std::string::npos) << *damaged.problem();
    EXPECT_EQ(read_all(file.string() + ".damaged-44"), "tovarek phones 1\ngarbage\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    // The next phone starts a new file; the damaged one stays as it was.
    damaged.remember_address(Phone{"10.0.0.9", "Pad"});
    damaged.flush();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged-44"));
}

// Whatever sits at the file's name, start-up neither blocks nor reads without end: what is not a
// regular file of ours is set aside (the thing itself untouched), and the list starts empty.
TEST(PhoneBookFile, AFifoADeviceALinkOrAHugeFileIsSetAsideUnread) {
    const struct {
        const char* what;
        void (*make)(const std::filesystem::path& at, const std::filesystem::path& folder);
    } rows[] = {
        {"a FIFO", [](const auto& at, const auto&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const auto& at, const auto&) { std::filesystem::create_symlink("/dev/zero", at); }},
        {"a link to a good file", [](const auto& at, const auto& folder) {
             std::ofstream(folder / "elsewhere") << "tovarek phones 1\n";
             std::filesystem::create_symlink(folder / "elsewhere", at);
         }},
        {"a file over 1 MiB", [](const auto& at, const auto&) {
             std::ofstream(at) << "tovarek phones 1\n" << std::string(max_phone_file_bytes, '#');
         }},
        {"a folder", [](const auto& at, const auto&) { std::filesystem::create_directory(at); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder folder;
        const auto file = folder.path / "phones";
        row.make(file, folder.path);
        PhoneBook book(file, [] { return std::int64_t{7}; });
        const auto start = std::chrono::steady_clock::now();
        book.load();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_TRUE(book.list().empty());
        ASSERT_TRUE(book.problem());
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file.string() + ".damaged-7")));
        book.remember_address(Phone{"10.0.0.9", "Pad"});
        book.flush();
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    }
}

// The new copy is a file of its own: a name planted beside the list (a hard link to another
// file, under the old temporary's name or any other) is never written through.
TEST(PhoneBookFile, ANewCopyNeverWritesThroughAPlantedName) {
    TempFolder folder;
    const auto file = folder.path / "phones";
    const auto victim = folder.path / "victim";
    std::ofstream(victim) << "precious";
    for (const char* planted : {"phones.new", "phones.new-XXXXXX"}) {
        std::filesystem::create_hard_link(victim, folder.path / planted);
    }
    {
        PhoneBook book(file);
        book.remember_address(Phone{"10.0.0.9", "Pad"});
    }
    EXPECT_EQ(read_all(victim), "precious");
    EXPECT_NE(read_all(file).find("10.0.0.9"), std::string::npos);
}

TEST(PhoneBookList, AtMostSixtyFourTheOneSeenLongestAgoGoes) {
    std::int64_t now = 100;
    PhoneBook book(std::nullopt, [&] { return now; });
    for (std::size_t i = 0; i < max_remembered_phones + 3; ++i) {
        ++now;
        book.remember_address(Phone{"10.0.0." + std::to_string(i), "App"});
    }
    const auto kept = book.list();
    ASSERT_EQ(kept.size(), max_remembered_phones);
    EXPECT_FALSE(book.knows_address(Phone{"10.0.0.0", "App"}));
    EXPECT_FALSE(book.knows_address(Phone{"10.0.0.2", "App"}));
    EXPECT_TRUE(book.knows_address(Phone{"10.0.0.3", "App"}));
    EXPECT_TRUE(book.knows_address(Phone{"10.0.0.66", "App"}));
}

}  // namespace
}  // namespace tovarek
