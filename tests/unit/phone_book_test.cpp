// The file remembered phones are kept in: its text, its damage, and how it is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/phone_book.h"

namespace tovarek {
namespace {

TEST(PhoneBookFile, TextRoundTripAndDamage) {
    const std::vector<RememberedPhone> phones = {
        {RememberedPhone::By::key, std::string(32, 'a'), std::string(64, 'b'), {"10.0.0.9", "Tab\tand\nline 100% é"}, 1700000000},
        {RememberedPhone::By::address, {}, {}, {"192.168.1.4", ""}, 5},
    };
    EXPECT_EQ(parse_phone_book(phone_book_text(phones)), std::optional(phones));

    const std::string key_line = "key\t" + std::string(32, 'a') + "\t" + std::string(64, 'b') + "\t1\t10.0.0.9\tPad\n";
    const std::string head = "tovarek phones 1\n";
    EXPECT_TRUE(parse_phone_book(head));
    EXPECT_TRUE(parse_phone_book(head + key_line));
    for (const std::string& damaged : {std::string(), std::string("{}"), head + key_line.substr(0, 20),
                                      head + "key\tshort\tkey\t1\t10.0.0.9\tPad\n", head + "address\t1.2.3.4\t-1\tPad\n",
                                      head + "address\t1.2.3.4\t1\tbad%zz\n", head + "phone\t1.2.3.4\t1\tPad\n",
                                      head + "address\t\t1\tPad\n", std::string("tovarek phones 2\n")}) {
        EXPECT_EQ(parse_phone_book(damaged), std::nullopt) << damaged;
    }
}

struct TempFolder {
    TempFolder() {
        char pattern[] = "/tmp/tovarek-phones-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

TEST(PhoneBookFile, KeptPrivateReplacedWholeAndADamagedFileSetAside) {
    TempFolder folder;
    const auto file = folder.path / "config" / "tovarek" / "phones";
    {
        PhoneBook book(file, [] { return std::int64_t{42}; });
        book.load();
        EXPECT_EQ(book.problem(), std::nullopt);
        book.issue_key(Phone{"10.0.0.9", "Pad"});
        book.remember_address(Phone{"10.0.0.7", "App"});
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));

    PhoneBook again(file, [] { return std::int64_t{43}; });
    again.load();
    ASSERT_EQ(again.list().size(), 2u);
    EXPECT_TRUE(again.knows_address(Phone{"10.0.0.7", "App"}));
    EXPECT_TRUE(again.forget(again.list().front()));
    EXPECT_EQ(again.list().size(), 1u);

    std::ofstream(file, std::ios::trunc) << "tovarek phones 1\ngarbage\n";
    PhoneBook damaged(file, [] { return std::int64_t{44}; });
    damaged.load();
    EXPECT_TRUE(damaged.list().empty());
    ASSERT_TRUE(damaged.problem());
    EXPECT_NE(damaged.problem()->find("phones.damaged-44"), std::string::npos) << *damaged.problem();
    std::ifstream kept(file.string() + ".damaged-44");
    std::string first_line;
    std::getline(kept, first_line);
    EXPECT_EQ(first_line, "tovarek phones 1");
    EXPECT_FALSE(std::filesystem::exists(file));
    // The next phone starts a new file; the damaged one stays as it was.
    damaged.issue_key(Phone{"10.0.0.9", "Pad"});
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged-44"));
}

}  // namespace
}  // namespace tovarek
