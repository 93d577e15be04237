// The simulation's access check: SDDL taken apart, and who gets what from a DACL, by
// Windows' documented rules (platform/sim/access_check.h).
#include <gtest/gtest.h>

#include "platform/sim/access_check.h"
#include "platform/sim/tokens.h"
#include "platform/sim/text.h"

namespace {

using sim::Token;

constexpr os::Dword kMutexAllAccess = 0x1F0001;
constexpr os::Dword kSynchronize = 0x00100000;
constexpr os::Dword kReadControl = 0x00020000;
constexpr os::Dword kWriteDac = 0x00040000;
constexpr os::Dword kFileGenericRead = 0x120089;
constexpr os::Dword kFileAddFile = 0x2;
constexpr os::Dword kFileAllAccess = 0x1F01FF;

sim::ObjectSecurity Parsed(const char16_t* sddl) {
    const sim::ParsedSddl p = sim::ParseSddl(sddl);
    EXPECT_EQ(p.error, 0u) << sim::Narrow(sddl);
    return p.security;
}

TEST(SimSddl, TakesApartOwnerFlagsAndEntries) {
    const sim::ObjectSecurity s =
        Parsed(u"O:BAG:SYD:PAI(A;OICI;FA;;;SY)(D;;0x2;;;BU)(A;OIIO;GA;;;CO)(A;;GRGX;;;S-1-5-21-1-2-3-1001)");
    EXPECT_EQ(s.owner, os::String(u"S-1-5-32-544"));
    EXPECT_EQ(s.group, os::String(u"S-1-5-18"));
    EXPECT_TRUE(s.daclPresent);
    EXPECT_TRUE(s.daclProtected);
    EXPECT_TRUE(s.daclAutoInherited);
    ASSERT_TRUE(s.dacl.has_value());
    ASSERT_EQ(s.dacl->size(), 4u);
    const auto& aces = *s.dacl;
    EXPECT_EQ(aces[0].type, sim::Ace::Type::Allow);
    EXPECT_EQ(aces[0].flags, sim::kObjectInheritAce | sim::kContainerInheritAce);
    EXPECT_EQ(aces[0].mask, kFileAllAccess);
    EXPECT_EQ(aces[0].sid, u"S-1-5-18");
    EXPECT_EQ(aces[1].type, sim::Ace::Type::Deny);
    EXPECT_EQ(aces[1].mask, kFileAddFile);
    EXPECT_EQ(aces[1].sid, u"S-1-5-32-545");
    EXPECT_EQ(aces[2].flags, sim::kObjectInheritAce | sim::kInheritOnlyAce);
    EXPECT_EQ(aces[2].mask, sim::kGenericAll);
    EXPECT_EQ(aces[2].sid, u"S-1-3-0");
    EXPECT_EQ(aces[3].mask, sim::kGenericRead | sim::kGenericExecute);
    EXPECT_EQ(aces[3].sid, u"S-1-5-21-1-2-3-1001");
}

TEST(SimSddl, EmptyNullAndAbsentDaclsDiffer) {
    const auto empty = Parsed(u"D:");
    EXPECT_TRUE(empty.daclPresent);
    ASSERT_TRUE(empty.dacl.has_value());
    EXPECT_TRUE(empty.dacl->empty());
    const auto null = Parsed(u"D:NO_ACCESS_CONTROL");
    EXPECT_TRUE(null.daclPresent);
    EXPECT_FALSE(null.dacl.has_value());
    const auto absent = Parsed(u"O:SY");
    EXPECT_FALSE(absent.daclPresent);
}

TEST(SimSddl, RefusesWhatThePlatformRefuses) {
    EXPECT_EQ(sim::ParseSddl(u"D:(A;;GA;;;XX)").error, os::kErrorNoneMapped);
    EXPECT_EQ(sim::ParseSddl(u"D:(A;;GA;;SY)").error, os::kErrorInvalidAcl);
    EXPECT_EQ(sim::ParseSddl(u"D:(A;;ZZ;;;SY)").error, os::kErrorInvalidAcl);
    EXPECT_EQ(sim::ParseSddl(u"D:(A;;GA;;;SY").error, os::kErrorInvalidAcl);
    EXPECT_EQ(sim::ParseSddl(u"X:").error, os::kErrorInvalidParameter);
}

// One row: a token, a descriptor, a request, and what the check answers.
struct CheckCase {
    const char* name;
    Token (*token)();
    const char16_t* sddl;
    os::Dword desired;
    bool allowed;
    os::Dword granted;  // when allowed
    const sim::GenericMapping* mapping = &sim::kMutexMapping;
};
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

const char16_t* const kGuard = u"D:P(A;;GA;;;SY)(A;;GA;;;BA)";

const CheckCase kChecks[] = {
    // The privileged guard's descriptor.
    {"system_gets_all_of_the_guard", &Token::LocalSystem, kGuard, kMutexAllAccess, true, kMutexAllAccess},
    {"elevated_administrator_gets_all_of_the_guard", &Token::ElevatedAdministrator, kGuard, kMutexAllAccess, true,
     kMutexAllAccess},
    {"filtered_administrator_may_not_even_wait", &Token::FilteredAdministrator, kGuard, kSynchronize, false, 0},
    {"standard_user_may_not_even_wait", &Token::StandardUser, kGuard, kSynchronize, false, 0},
    // A generic request is mapped for the object's type.
    {"generic_all_is_the_types_all", &Token::LocalSystem, kGuard, sim::kGenericAll, true, kMutexAllAccess},
    {"generic_execute_of_a_mutex_is_synchronize", &Token::StandardUser, u"D:(A;;GX;;;WD)", kSynchronize, true,
     kSynchronize},
    {"generic_read_of_a_mutex_does_not_wait", &Token::StandardUser, u"D:(A;;GR;;;WD)", kSynchronize, false, 0},
    // Null and empty DACLs.
    {"null_dacl_grants_everything", &Token::StandardUser, u"D:NO_ACCESS_CONTROL", kMutexAllAccess, true,
     kMutexAllAccess},
    {"empty_dacl_grants_nothing", &Token::LocalSystem, u"D:", kSynchronize, false, 0},
    // Deny before allow: the first entry to name a right decides it.
    {"deny_first_wins", &Token::StandardUser, u"D:(D;;GX;;;BU)(A;;GA;;;WD)", kSynchronize, false, 0},
    {"allow_first_wins_over_a_later_deny", &Token::StandardUser, u"D:(A;;GA;;;WD)(D;;GX;;;BU)", kSynchronize, true,
     kSynchronize},
    {"rights_add_up_over_entries", &Token::StandardUser, u"D:(A;;0x1;;;BU)(A;;0x100000;;;IU)", kMutexAllAccess & 0x100001,
     true, 0x100001},
    // Deny-only and disabled groups.
    {"deny_only_administrators_get_no_allow", &Token::FilteredAdministrator, u"D:(A;;GA;;;BA)", kSynchronize, false,
     0},
    {"deny_only_administrators_still_get_the_deny", &Token::FilteredAdministrator,
     u"D:(D;;GA;;;BA)(A;;GA;;;WD)", kSynchronize, false, 0},
    // The owner.
    {"owner_reads_and_rewrites_the_dacl_that_grants_it_nothing", &Token::StandardUser,
     u"O:S-1-5-21-3105551218-1788722131-2209847744-1002D:", kReadControl | kWriteDac, true, kReadControl | kWriteDac},
    {"owner_rights_entry_takes_the_implicit_rights_away", &Token::StandardUser,
     u"O:S-1-5-21-3105551218-1788722131-2209847744-1002D:(A;;RC;;;OW)", kWriteDac, false, 0},
    {"owner_rights_entry_grants_what_it_names", &Token::StandardUser,
     u"O:S-1-5-21-3105551218-1788722131-2209847744-1002D:(A;;GX;;;OW)", kSynchronize, true, kSynchronize},
    {"implicit_owner_rights_are_not_denied", &Token::StandardUser,
     u"O:S-1-5-21-3105551218-1788722131-2209847744-1002D:(D;;WD;;;WD)", kWriteDac, true, kWriteDac},
    {"elevated_administrator_owns_through_its_group", &Token::ElevatedAdministrator, u"O:BAD:", kWriteDac, true,
     kWriteDac},
    {"filtered_administrator_does_not_own_through_a_deny_only_group", &Token::FilteredAdministrator, u"O:BAD:",
     kWriteDac, false, 0},
    // Entries that take no part: inherit-only, and CREATOR OWNER on the object itself.
    {"inherit_only_entry_is_for_children", &Token::StandardUser, u"D:(A;OIIO;GA;;;WD)", kSynchronize, false, 0},
    {"creator_owner_is_in_no_token", &Token::StandardUser, u"D:(A;;GA;;;CO)", kSynchronize, false, 0},
    // MAXIMUM_ALLOWED.
    {"maximum_allowed_is_what_the_dacl_grants", &Token::ElevatedAdministrator, u"D:(A;;GRGX;;;BA)",
     os::kMaximumAllowed, true, 0x120001},
    {"maximum_allowed_with_nothing_granted_is_refused", &Token::StandardUser, u"D:(A;;GA;;;SY)", os::kMaximumAllowed,
     false, 0},
    // Files and folders map generic rights their own way.
    {"file_generic_read", &Token::StandardUser, u"D:(A;;FR;;;BU)", sim::kGenericRead, true, kFileGenericRead,
     &sim::kFileMapping},
    {"folder_add_file_denied_to_users", &Token::StandardUser, u"D:(D;;0x2;;;BU)(A;;FA;;;WD)", kFileAddFile, false, 0,
     &sim::kFileMapping},
};

class SimAccessCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SimAccessCheck, Answers) {
    const CheckCase& c = GetParam();
    const sim::AccessResult r = sim::AccessCheck(c.token(), Parsed(c.sddl), c.desired, *c.mapping);
    EXPECT_EQ(r.allowed, c.allowed);
    if (c.allowed) {
        EXPECT_EQ(r.granted, c.granted);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SimAccessCheck, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

// What the usual tokens carry, as the Authorization pages describe them.
TEST(SimTokens, GroupsOfTheUsualSignIns) {
    EXPECT_TRUE(sim::TokenHasEnabledSid(Token::ElevatedAdministrator(), sim::sid::kAdministrators));
    EXPECT_TRUE(sim::TokenHasEnabledSid(Token::LocalSystem(), sim::sid::kAdministrators));
    EXPECT_FALSE(sim::TokenHasEnabledSid(Token::FilteredAdministrator(), sim::sid::kAdministrators));
    EXPECT_FALSE(sim::TokenHasEnabledSid(Token::StandardUser(), sim::sid::kAdministrators));
    for (const Token& t : {Token::StandardUser(), Token::FilteredAdministrator(), Token::ElevatedAdministrator()}) {
        EXPECT_TRUE(sim::TokenHasEnabledSid(t, sim::sid::kUsers));
        EXPECT_TRUE(sim::TokenHasEnabledSid(t, sim::sid::kInteractive));
        EXPECT_TRUE(sim::TokenHasEnabledSid(t, sim::sid::kAuthenticatedUsers));
        EXPECT_TRUE(sim::TokenHasEnabledSid(t, sim::sid::kEveryone));
    }
    EXPECT_EQ(Token::LocalSystem().UserSid(), u"S-1-5-18");
    EXPECT_EQ(Token::ElevatedAdministrator().DefaultOwner(), u"S-1-5-32-544");
    EXPECT_EQ(Token::StandardUser().DefaultOwner(), Token::StandardUser().UserSid());
}

}  // namespace
