// The administrator command system over a small world: who may run commands,
// the admin switch, the dispatch, the arguments of the commands whose reading
// mends or bounds something, the nearest-name bound, the web secret and bans.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <variant>

#include "cheat_fixture.h"
#include "modules/authentication/unlocks.h"
#include "modules/damage/components.h"
#include "entities/kinds.h"
#include "modules/drop/components.h"
#include "modules/environment/components.h"
#include "modules/grouploader/group_spawn.h"
#include "modules/interaction/components.h"
#include "support/memory_log_capture.h"
#include "utils/text.h"

namespace velmoran::modules::cheat {
namespace {

using testing::CheatWorld;

// The item records come from the bundled settings, as in the server.
const bool kItemsFromBundledSettings = [] {
  ::setenv("VELMORAN_CONFIG_DIR", "../settings", 1);
  return true;
}();

constexpr authentication::BadgeKind kDeveloper = 0, kAdministrator = 3, kSuperDeveloper = 15;

TEST(CheatPermission, OnlySignedInAdminsBadgesAndRolesRunCommands) {
  struct Case {
    const char* what;
    std::string user_id;
    std::vector<authentication::BadgeKind> badges;
    std::optional<std::string> role;
    bool on_admin_list;
    std::string command;
    std::vector<std::string> answers;
    bool logged;
  };
  const Case cases[] = {
      {"on the admin list", "u1", {}, {}, true, "release", {"Lockdown removed"}, true},
      {"administrator badge", "u1", {kAdministrator}, {}, false, "release", {"Lockdown removed"}, true},
      {"developer badge: never logged", "u1", {kDeveloper}, {}, false, "release", {"Lockdown removed"}, false},
      {"no right", "u1", {}, {}, false, "release", {}, false},
      {"badge without sign-in", "", {kAdministrator}, {}, false, "release", {}, false},
      {"role pattern kick*", "u1", {}, "mod", false, "kick Ann", {"Player Ann was kicked"}, true},
      {"role pattern admits kickall, no such command", "u1", {}, "mod", false, "kickall", {}, true},
      {"role pattern is case-sensitive", "u1", {}, "mod", false, "Give Ann sword", {}, false},
      {"role not in the map", "u1", {}, "guest", false, "kick Ann", {}, false},
      {"superdeveloper alone: the hint only", "u1", {kSuperDeveloper}, {}, false, "release",
       {"You need to switch to admin mode. Enter /cmd sw⍁"}, false},
      {"superdeveloper and administrator: hint, then the command", "u1", {kSuperDeveloper, kAdministrator}, {},
       false, "release", {"You need to switch to admin mode. Enter /cmd sw⍁", "Lockdown removed"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheatInputSettings settings;
    settings.roles = {{"mod", {"give", "kick*"}}};
    CheatWorld w(std::move(settings));
    // Debug mode grants nothing.
    w.world.insert_resource(DebugMode{true});
    const ecs::Entity ann = w.player("Ann");
    const ecs::Entity sender = w.player("Sam", c.user_id, c.badges, c.role);
    if (c.on_admin_list) w.admin_list({c.user_id});
    velmoran::testing::MemoryLogCapture log;
    w.type(sender, c.command);
    w.tick();
    EXPECT_EQ(w.answers(sender), c.answers);
    EXPECT_EQ(log.contains("[USER][CHEAT]"), c.logged) << log.text();
    EXPECT_EQ(w.kicks().size(), c.answers == std::vector<std::string>{"Player Ann was kicked"} ? 1u : 0u);
    (void)ann;
  }
}

TEST(CheatPermission, TheLogLineShowsTheUserIdNameAndCommandEscaped) {
  CheatWorld w;
  const ecs::Entity ann = w.player("Ann\n", "42", {kAdministrator});
  velmoran::testing::MemoryLogCapture log;
  w.type(ann, "lockdown 5 maintenance\r");
  w.tick();
  EXPECT_TRUE(log.contains("[warning] [USER][CHEAT] Some(\"42\") Ann\\n command:lockdown 5 maintenance\\r"))
      << log.text();
}

TEST(CheatPermission, TheUserIdOfTheLogLineIsEscapedLikeTheNameAndTheCommand) {
  CheatWorld w;
  w.admin_list({"u\n[error] x\x1b"});
  const ecs::Entity p = w.player("Ann", "u\n[error] x\x1b");
  velmoran::testing::MemoryLogCapture log;
  w.type(p, "release");
  w.tick();
  EXPECT_TRUE(log.contains("[USER][CHEAT] Some(\"u\\n[error] x\\u{1b}\") Ann command:release")) << log.text();
  EXPECT_FALSE(log.contains("\n[error] x")) << "a user id cannot start a forged line";
}

TEST(CheatSwitch, PasswordAndAccessCodeGiveOneBadgeOnlyToSignedInPlayers) {
  struct Case {
    const char* what;
    std::string password;
    std::string text;
    bool signed_in;
    std::vector<authentication::BadgeKind> badges_after;
  };
  // MD5("maphashpepper") = 030e97f44a84...
  const Case cases[] = {
      {"the password", "pw", "auth pw", true, {kAdministrator}},
      {"a wrong password", "pw", "auth pass", true, {1, 5}},
      {"an empty password turns the switch off", "", "auth ", true, {1, 5}},
      {"the access code", "pw", "auth 030e97f44a84", true, {kDeveloper}},
      {"the access code and more", "pw", "auth 030e97f44a84xyz extra", true, {kDeveloper}},
      {"a password that is also a valid code", "030e97f44a84", "auth 030e97f44a84", true, {kAdministrator}},
      {"Auth is not the switch", "pw", "Auth pw", true, {1, 5}},
      {"not signed in", "pw", "auth pw", false, {1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheatInputSettings settings;
    settings.password = c.password;
    settings.admin_code_secret = "pepper";
    CheatWorld w(std::move(settings));
    w.world.fetch_mut<core::gameworld::Map>().hash = "maphash";
    const ecs::Entity p = w.player("Sam", c.signed_in ? "u1" : "", {1, 5});
    velmoran::testing::MemoryLogCapture log;
    w.type(p, c.text);
    w.tick();
    EXPECT_EQ(w.badges(p), c.badges_after);
    EXPECT_TRUE(w.answers(p).empty());
    EXPECT_FALSE(log.contains("command:")) << "the switch never reaches the executor's log";
    EXPECT_FALSE(c.password.size() > 0 && log.contains(" " + c.password)) << log.text();
  }
}

// An administrator who mistypes the switch runs no command and its code never
// reaches the command log.
TEST(CheatSwitch, AMistypedSwitchOfAnAdministratorIsNeverLogged) {
  for (const char* text : {" auth s3cretpw", "Auth s3cretpw", "AUTH s3cretpw", "auth\ts3cretpw", "\tAuTh s3cretpw"}) {
    CheatInputSettings settings;
    settings.password = "s3cretpw";
    CheatWorld w(std::move(settings));
    const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
    velmoran::testing::MemoryLogCapture log;
    w.type(p, text);
    w.tick();
    EXPECT_FALSE(log.contains("s3cretpw")) << "'" << text << "': " << log.text();
    EXPECT_EQ(w.badges(p), std::vector<authentication::BadgeKind>{kAdministrator}) << text;
  }
  CheatWorld w;
  const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
  velmoran::testing::MemoryLogCapture log;
  w.type(p, "authority 5");
  w.tick();
  EXPECT_TRUE(log.contains("command:authority 5")) << "a word that only starts with auth is a command text";
}

TEST(CheatSwitch, FiveFailuresAMinuteStopFurtherAttempts) {
  CheatInputSettings settings;
  settings.password = "pw";
  CheatWorld w(std::move(settings));
  const ecs::Entity p = w.player("Sam", "u1");
  for (int i = 0; i < 5; ++i) w.type(p, "auth guess" + std::to_string(i));
  w.type(p, "auth pw");
  w.tick();
  EXPECT_TRUE(w.badges(p).empty()) << "the sixth attempt within the minute is refused unchecked";
  w.world.fetch_mut<core::gameworld::Time>().total += 59.0;
  w.type(p, "auth pw");
  w.tick();
  EXPECT_TRUE(w.badges(p).empty());
  w.world.fetch_mut<core::gameworld::Time>().total += 1.0;
  w.type(p, "auth pw");
  w.tick();
  EXPECT_EQ(w.badges(p), std::vector<authentication::BadgeKind>{kAdministrator});
}

// The count follows the user id and the client address, not the entity: a
// new connection, a respawn (a new entity of the same user) and a second
// connection of the same address all share it.
TEST(CheatSwitch, FailuresCountPerUserIdAndPerAddressWhateverTheEntity) {
  struct Case {
    const char* what;
    std::string guesser_user, guesser_address;  // five wrong codes from here
    bool guesser_leaves;                        // its entity is gone before the right code comes
    std::string user, address;                  // then the right code from here
    bool admitted;
  };
  const Case cases[] = {
      {"the same user on a new entity from another address", "u1", "203.0.113.1", true, "u1", "203.0.113.2", false},
      {"another user from the same address", "u1", "203.0.113.1", false, "u2", "203.0.113.1", false},
      {"the same user, a second connection of the address", "u1", "203.0.113.1", false, "u1", "203.0.113.1", false},
      {"another user from another address", "u1", "203.0.113.1", false, "u2", "203.0.113.2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheatInputSettings settings;
    settings.password = "pw";
    CheatWorld w(std::move(settings));
    const ecs::Entity guesser = w.player("Sam", c.guesser_user);
    w.connect_from(guesser, c.guesser_address);
    for (int i = 0; i < 5; ++i) w.type(guesser, "auth guess" + std::to_string(i));
    w.tick();
    if (c.guesser_leaves) {
      w.world.delete_entity(guesser);
      w.world.maintain();
    }
    w.world.fetch_mut<core::gameworld::Time>().total += 30.0;
    const ecs::Entity p = w.player("Kim", c.user);
    w.connect_from(p, c.address);
    w.type(p, "auth pw");
    w.tick();
    EXPECT_EQ(w.badges(p), c.admitted ? std::vector<authentication::BadgeKind>{kAdministrator}
                                      : std::vector<authentication::BadgeKind>{});
  }
}

TEST(CheatSwitch, EachRunOfRefusalsIsLoggedOnceWithUserAndAddressNeverTheCode) {
  CheatInputSettings settings;
  settings.password = "pw";
  CheatWorld w(std::move(settings));
  const ecs::Entity p = w.player("Sam", "u1");
  w.connect_from(p, "203.0.113.9");
  velmoran::testing::MemoryLogCapture log;
  for (int i = 0; i < 1000; ++i) w.type(p, "auth guess" + std::to_string(i));
  w.tick();
  const std::string refused = "[USER][CHEAT] admin switch attempts of \"u1\" from 203.0.113.9 are refused";
  EXPECT_EQ(log.count(refused), 1u) << log.text();
  for (int i = 0; i < 3; ++i) {
    w.world.fetch_mut<core::gameworld::Time>().total += 10.0;
    w.type(p, "auth pw");
    w.tick();
  }
  EXPECT_EQ(log.count(refused), 1u) << "one line for the whole run of refusals";
  EXPECT_TRUE(w.badges(p).empty());
  EXPECT_FALSE(log.contains("guess")) << log.text();
  EXPECT_FALSE(log.contains(" pw")) << log.text();

  // A minute after the failures the count is free again; the next run of
  // refusals gets its own line.
  w.world.fetch_mut<core::gameworld::Time>().total += 31.0;
  for (int i = 0; i < 6; ++i) w.type(p, "auth again" + std::to_string(i));
  w.tick();
  EXPECT_EQ(log.count(refused), 2u) << log.text();
}

TEST(CheatSwitch, ACommandOfTheSameTickRunsInAdminModeEvenWhenItCameFirst) {
  CheatInputSettings settings;
  settings.password = "pw";
  CheatWorld w(std::move(settings));
  const ecs::Entity p = w.player("Sam", "u1");
  w.type(p, "release");
  w.type(p, "auth pw");
  w.tick();
  EXPECT_EQ(w.answers(p), std::vector<std::string>{"Lockdown removed"});
}

TEST(CheatDispatch, CommandWordsAreExactAndCaseSensitive) {
  struct Case {
    std::string text;
    std::vector<std::string> answers;
    bool god_after;
  };
  const Case cases[] = {
      {"GODMODE on", {}, false},
      {"godmode ON", {"Godmode enabled"}, true},
      {"godmode", {"Use godmode on/off"}, false},
      {"godmode yes", {"Use godmode on/off"}, false},
      {"ban", {}, false},
      {"ban Ann", {}, false},
      {"kick", {}, false},
      {" release", {}, false},
      {"release " + std::string(1100, 'x'), {}, false},
      {"release now", {"Lockdown removed"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    CheatWorld w;
    w.player("Ann", "u2");
    const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
    w.type(p, c.text);
    w.tick();
    EXPECT_EQ(w.answers(p), c.answers);
    EXPECT_EQ(w.world.get<damage::GodMarkerComponent>(p) != nullptr, c.god_after);
    EXPECT_TRUE(w.kicks().empty());
  }
}

TEST(CheatArguments, BanReadsMinutesAsTheLogTheListAndTheAnswerShowThem) {
  struct Case {
    std::string text;
    std::optional<double> seconds;  // the ban's length; none: no ban and no kick
    std::string answer;
    std::string logged;
  };
  const Case cases[] = {
      {"ban Ann 2", 120.0, "Player Ann was banned for 2 minutes", "Ban player: u2 for 120m"},
      {"ban Ann 1.9", 114.0, "Player Ann was banned for 1 minutes", "Ban player: u2 for 114m"},
      {"ban Ann -5", -300.0, "Player Ann was banned for -5 minutes", "Ban player: u2 for -300m"},
      {"ban Ann NaN", std::nullopt, "", ""},
      {"ban Ann soon", std::nullopt, "", ""},
      {"ban Ann 1e400", std::nullopt, "", ""},
      {"ban Ann -1e400", std::nullopt, "", ""},
      {"ban Ann inf", std::numeric_limits<double>::infinity(), "Player Ann was banned for 2147483647 minutes",
       "Ban player: u2 for infm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CheatWorld w;
    const ecs::Entity ann = w.player("Ann", "u2");
    const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
    velmoran::testing::MemoryLogCapture log;
    w.type(p, c.text);
    w.tick();
    const auto kicks = w.kicks();
    if (!c.seconds) {
      EXPECT_TRUE(w.answers(p).empty());
      EXPECT_TRUE(kicks.empty());
      EXPECT_EQ(w.ban_end("u2"), -1.0);
      EXPECT_TRUE(w.requests().empty());
      continue;
    }
    EXPECT_EQ(w.answers(p), std::vector<std::string>{c.answer});
    EXPECT_TRUE(log.contains("[info] [USER][BANNED] " + c.logged)) << log.text();
    EXPECT_DOUBLE_EQ(w.ban_end("u2"), 100.0 + *c.seconds);
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_EQ(kicks[0], std::make_pair(ann, std::string("Banned by Administrator")));
    const auto requests = w.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto* stored = std::get_if<authentication::request::BanUser>(&requests[0]);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->uid, "u2");
    EXPECT_FALSE(stored->lift);
  }
}

TEST(CheatArguments, CountsTimesAndIndexesAreBounded) {
  CheatWorld w;
  const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
  w.world.insert(p, TransformComponent{});
  auto& drops_channel = w.world.fetch_mut<ecs::EventChannel<drop::DropEvent>>();
  const ecs::ReaderId drops = drops_channel.register_reader();

  // The bundled log stacks to 100.
  w.type(p, "drop log 250");
  w.type(p, "drop log 10001");
  w.tick();
  std::vector<std::uint64_t> counts;
  for (const auto& d : w.world.fetch<ecs::EventChannel<drop::DropEvent>>().read(drops)) counts.push_back(d.stack.count);
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{100, 100, 50}));

  auto& step = w.world.fetch_mut<core::gameworld::TimeStep>();
  w.type(p, "fps 40");
  w.tick();
  EXPECT_FLOAT_EQ(step.period, 0.025f);
  EXPECT_FLOAT_EQ(step.fixed_step, 0.025f);
  for (const char* refused : {"fps 0", "fps -5", "fps 1001", "fps abc"}) {
    w.type(p, refused);
    w.tick();
    EXPECT_FLOAT_EQ(step.period, 0.025f) << refused;
  }

  for (const char* refused : {"lockdown NaN why", "lockdown x", "lockdown", "lockdown 1e400 x", "lockdown -1e400 x"}) {
    w.type(p, refused);
    w.tick();
    EXPECT_EQ(w.answers(p), std::vector<std::string>{"Use format: lockdown time reason"}) << refused;
  }
  w.type(p, "lockdown 10 maintenance  now ");
  w.tick();
  EXPECT_EQ(w.answers(p),
            std::vector<std::string>{"Server successfully locked down for 10 minutes with reason: maintenance  now"});
  EXPECT_DOUBLE_EQ(w.world.fetch<admin::Lockdown>().until, 700.0);

  const ecs::Entity target = w.player("Tom");
  for (const auto& [word, found] :
       std::vector<std::pair<std::string, bool>>{{"+" + std::to_string(target.index), true},
                                                 {"-" + std::to_string(target.index), false},
                                                 {std::to_string(target.index) + "abc", false},
                                                 {"4294967296", false}}) {
    w.type(p, "cometo_eid " + word);
    w.tick();
    EXPECT_EQ(w.answers(p), found ? std::vector<std::string>{} : std::vector<std::string>{"Can't find entity " + word})
        << word;
  }
}

// "unlock": an item kind wins over an entity kind, which wins over a skin
// number; with three words the second names the player; the unlock is
// stored and told without the news mark.
TEST(CheatArguments, UnlockReadsItsTargetAndWhatItUnlocks) {
  CheatWorld w;
  const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
  const ecs::Entity tom = w.player("Tom");
  auto& channel = w.world.fetch_mut<ecs::EventChannel<authentication::UnlockEvent>>();
  const ecs::ReaderId reader = channel.register_reader();
  using authentication::Unlockable;
  namespace u = authentication::unlockable;
  struct Case {
    const char* text;
    std::optional<std::pair<ecs::Entity, Unlockable>> unlock;
  };
  const Case cases[] = {
      {"unlock sword", std::pair{p, Unlockable{u::Item{inventory::item::Sword}}}},
      {"unlock Tom WOODWALL", std::pair{tom, Unlockable{u::Building{entities::EntityType::WoodWall}}}},
      {"unlock -12", std::pair{p, Unlockable{u::Skin{-12}}}},
      {"unlock Tom 7 extra", std::pair{tom, Unlockable{u::Skin{7}}}},
      {"unlock", std::nullopt},
      {"unlock nothing_at_all", std::nullopt},
      {"unlock Zzzzzzzz sword", std::nullopt},
  };
  for (const Case& c : cases) {
    w.type(p, c.text);
    w.tick();
    const auto read = w.world.fetch<ecs::EventChannel<authentication::UnlockEvent>>().read(reader);
    const std::vector<authentication::UnlockEvent> events(read.begin(), read.end());
    ASSERT_EQ(events.size(), c.unlock ? 1u : 0u) << c.text;
    if (!c.unlock) continue;
    EXPECT_EQ(events[0].entity, c.unlock->first) << c.text;
    EXPECT_EQ(events[0].unlockable, c.unlock->second) << c.text;
    EXPECT_FALSE(events[0].notify);
    EXPECT_TRUE(events[0].persist);
  }
}

TEST(CheatArguments, SpeedAndHourRefuseWhatWouldPoisonTheWorld) {
  CheatWorld w;
  const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
  w.world.insert_resource(environment::DayTime{});
  for (const char* text : {"speed 7.5", "speed nan", "speed inf", "speed -1", "hour 12", "hour 25", "hour nan"}) {
    w.type(p, text);
  }
  w.tick();
  EXPECT_FLOAT_EQ(w.world.get<character::SpeedComponent>(p)->speed, 7.5f);
  EXPECT_FLOAT_EQ(w.world.fetch<environment::DayTime>().hour, 12.0f);
}

TEST(CheatArguments, MovePrefersAPlaceNamedHereOverTheKeyword) {
  CheatWorld w;
  const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
  w.player("Ann", "u2");
  w.type(p, "move Ann");
  w.tick();
  EXPECT_EQ(w.answers(p), std::vector<std::string>{"Use move {{nickname}} {{place}}"});
  const ecs::Entity place = w.world.create_entity();
  w.world.insert(place, interaction::PlaceComponent{"HERE"});
  TransformComponent at;
  at.position.set({40.0f, 41.0f});
  w.world.insert(place, at);
  w.world.maintain();
  EXPECT_EQ(find_place_by_name(w.world, "here").value_or(Vec2{}).x, 40.0f);
  EXPECT_FALSE(find_place_by_name(w.world, "there"));
}

TEST(NearestName, FindsOnlyNamesNearEnoughToWhatWasTyped) {
  struct Case {
    std::string typed;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"bob", "bob"},          {" BOB ", "bob"},       {"bobby", "bobby"},  {"bobbx", "bobby"},
      {"bo", std::nullopt},    {"bx", std::nullopt},   {"", std::nullopt},  {"alexandra", "alexandra"},
      {"alexandar", "alexandra"}, {"alxndr", std::nullopt}, {"zzz", std::nullopt},
  };
  CheatWorld w;
  for (const char* name : {"bob", "bobby", "alexandra"}) w.player(name);
  for (const Case& c : cases) {
    const auto found = find_player_by_nickname(w.world, c.typed);
    EXPECT_EQ(found ? std::optional(found->second) : std::nullopt, c.found) << "'" << c.typed << "'";
  }
}

TEST(NearestName, AFarNameIsNotFoundAndTheCommandSaysSo) {
  CheatWorld w;
  w.player("alexandra", "u2");
  const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
  w.type(p, "kick bob");
  w.type(p, "ban bob 60");
  w.tick();
  EXPECT_EQ(w.answers(p), (std::vector<std::string>{"Can't find player bob", "Can't find player: bob"}));
  EXPECT_TRUE(w.kicks().empty());
  EXPECT_TRUE(w.world.fetch<admin::BanList>().until.empty());
}

TEST(WebCommands, OnlyTheServersNonEmptySecretLetsThemAct) {
  struct Case {
    std::string server_secret, posted;
    bool acts;
  };
  const Case cases[] = {{"s3", "s3", true}, {"s3", "s4", false}, {"s3", "", false}, {"", "", false},
                        {"s3", "s3 ", false}};
  for (const Case& c : cases) {
    CheatWorld w;
    w.world.fetch_mut<SecretAuthKey>().secret = c.server_secret;
    const ecs::Entity ann = w.player("Ann", "u2");
    w.post("kick Ann", c.posted);
    w.tick();
    EXPECT_EQ(w.kicks().size(), c.acts ? 1u : 0u) << "'" << c.server_secret << "' / '" << c.posted << "'";
    (void)ann;
  }
}

TEST(CheatStartup, SettingsThatSwitchSomethingOffAreNamed) {
  struct Case {
    std::string password, admin_code_secret, auth_secret;
    std::vector<std::string> lines, absent;
  };
  const std::string no_password = "[info] [STARTUP] server.password is empty: the admin password switch is off";
  const std::string blank = "[warning] [STARTUP] server.password holds a blank";
  const std::string no_code = "[info] [STARTUP] server.admin_code_secret is empty: the admin access code is off";
  const std::string no_posts =
      "[info] [STARTUP] administration and authentication posts are off: set server.auth_secret";
  const Case cases[] = {
      {"", "", "", {no_password, no_code, no_posts}, {blank}},
      {"open sesame", "c", "s", {blank}, {no_password, no_code, no_posts}},
      {"sesame", "c", "s", {}, {no_password, blank, no_code, no_posts}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password + "/" + c.auth_secret);
    CheatInputSettings settings;
    settings.password = c.password;
    settings.admin_code_secret = c.admin_code_secret;
    CheatWorld w(std::move(settings));
    w.world.fetch_mut<SecretAuthKey>().secret = c.auth_secret;
    velmoran::testing::MemoryLogCapture log;
    w.system->setup(w.world);
    for (const std::string& line : c.lines) EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
    for (const std::string& line : c.absent) EXPECT_FALSE(log.contains(line)) << line << "\n" << log.text();
    EXPECT_FALSE(c.password.size() > 0 && log.contains(c.password)) << "the password itself is never logged";
  }
}

// A posted command has nobody to answer: the answer goes into the log.
TEST(WebCommands, EachCommandLogsItsAnswer) {
  struct Case {
    std::string command;
    std::string answer;
  };
  const Case cases[] = {
      {"kick Ann", "Player Ann was kicked"},
      {"kick", "nothing done: the web commands are ban <name> <minutes>, give <name> <item> [count], kick <name>, "
               "unban <name or user id> and kick_all <name>"},
      {"ban Ann 2", "Player Ann was banned for 2 minutes"},
      {"ban Ann 1e400", "nothing done: use format ban <name> <minutes>"},
      {"give Ann log 3", "Player Ann gets 3 log"},
      {"give Ann coin 3", "nothing done: no item coin to give"},
      {"unban u9", "Can't find player: u9"},
      {"kick_all Ann", "1 players named Ann were kicked"},
      {"sysmsg hello\n[error] forged", "nothing done: the web commands are ban <name> <minutes>, give <name> <item> "
                                       "[count], kick <name>, unban <name or user id> and kick_all <name>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    CheatWorld w;
    w.world.fetch_mut<SecretAuthKey>().secret = "s3";
    w.player("Ann", "u2");
    velmoran::testing::MemoryLogCapture log;
    w.post(c.command, "s3");
    w.post(c.command, "wrong");
    w.tick();
    std::string escaped;
    append_debug_escaped(escaped, c.command);
    EXPECT_EQ(log.count("[info] [WEB][CHEAT] " + escaped + " -> " + c.answer + "\n"), 1u) << log.text();
    EXPECT_EQ(log.count("[WEB][CHEAT]"), 1u) << "a post with a wrong secret is not run";
  }
  CheatWorld empty;
  empty.world.fetch_mut<SecretAuthKey>().secret = "s3";
  velmoran::testing::MemoryLogCapture log;
  empty.post("kick Ann", "s3");
  empty.tick();
  EXPECT_TRUE(log.contains("[WEB][CHEAT] kick Ann -> Can't find player Ann")) << log.text();
}

TEST(WebCommands, BanGiveKickAllAndUnbanByName) {
  CheatWorld w;
  w.world.fetch_mut<SecretAuthKey>().secret = "s3";
  const ecs::Entity ann = w.player("Ann", "u2");
  const ecs::Entity twin = w.player("Ann", "u3");
  w.player("Bob", "u4");
  velmoran::testing::MemoryLogCapture log;
  w.post("ban ann 2", "s3");
  w.post("give Ann log 7", "s3");
  w.post("give Ann coin 5", "s3");
  w.post("ban Ann NaN", "s3");
  w.tick();
  EXPECT_DOUBLE_EQ(w.ban_end("u2"), 220.0);
  EXPECT_TRUE(log.contains("Ban player: u2 for 120m"));
  EXPECT_EQ(w.kicks(), (std::vector<std::pair<ecs::Entity, std::string>>{{ann, "Banned by Administrator"}}));
  const auto& slots = w.world.get<inventory::InventoryComponent>(ann)->grid.slots;
  std::uint64_t logs = 0, coins = 0;
  for (const auto& slot : slots) {
    if (slot.stack && slot.stack->kind() == inventory::parse_item_type("log").value()) logs += slot.stack->count;
    if (slot.stack && slot.stack->kind() == kCoinKind) coins += slot.stack->count;
  }
  EXPECT_EQ(logs, 7u);
  EXPECT_EQ(coins, 0u);

  w.post("kick_all Anne", "s3");
  w.tick();
  EXPECT_EQ(w.kicks(), (std::vector<std::pair<ecs::Entity, std::string>>{{ann, "By Administrator"},
                                                                          {twin, "By Administrator"}}));
  w.post("unban Ann", "s3");
  w.tick();
  EXPECT_EQ(w.ban_end("u2"), -1.0);
}

TEST(Bans, LaterBansReplaceEarlierOnesAndEndsAreExclusive) {
  CheatWorld w;
  const ecs::Entity ann = w.player("Ann", "u2");
  const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
  w.type(p, "ban Ann 10");
  w.tick();
  w.type(p, "ban Ann 1");
  w.tick();
  const auto& list = w.world.fetch<admin::BanList>();
  EXPECT_DOUBLE_EQ(w.ban_end("u2"), 160.0) << "the second, earlier end replaces the first";
  EXPECT_TRUE(list.is_banned("u2", 159.9));
  EXPECT_FALSE(list.is_banned("u2", 160.0)) << "equal to the end is no longer banned";
  EXPECT_FALSE(list.is_banned("U2", 100.0)) << "user ids are compared byte for byte";

  // Ann has left: the exact user id lifts the ban.
  w.world.delete_entity(ann);
  w.world.maintain();
  (void)w.requests();
  w.type(p, "unban u2");
  w.tick();
  EXPECT_EQ(w.ban_end("u2"), -1.0);
  EXPECT_EQ(w.answers(p).back(), "User u2 was unbanned");
  const auto requests = w.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto* lifted = std::get_if<authentication::request::BanUser>(&requests[0]);
  ASSERT_NE(lifted, nullptr);
  EXPECT_TRUE(lifted->lift);
  EXPECT_EQ(lifted->uid, "u2");
}

}  // namespace
}  // namespace velmoran::modules::cheat

namespace velmoran::modules::cheat {
namespace {

TEST(WorldCommands, SpawnQueuesOneDeferredSpawnPerCopyWithinBounds) {
  struct Case {
    std::string text;
    std::size_t queued;
  };
  const Case cases[] = {{"spawn wolf 3", 3},   {"spawn WOLF", 1},     {"spawn wolf 0", 0},  {"spawn wolf 101", 0},
                        {"spawn wolf x", 1},   {"spawn player", 0},   {"spawn spectator", 0}, {"spawn nothing", 0},
                        {"spawn", 0}};
  for (const Case& c : cases) {
    testing::CheatWorld w;
    const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
    w.type(p, c.text);
    w.tick();
    EXPECT_EQ(w.world.lazy().size(), c.queued) << c.text;
  }
}

TEST(WorldCommands, SpawnGroupPlacesACopyNearThePointAndHandsItToTheObjectLoader) {
  testing::CheatWorld w;
  w.world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 200.0f, 200.0f});
  std::vector<ObjectGroup> spawned;
  w.world.insert_resource(GroupObjectLoader{
      [&](const tiled::TileMap& tilemap, ecs::World&) -> Expected<std::vector<ecs::Entity>> {
        spawned.push_back(ObjectGroup{std::nullopt, tilemap});
        return std::vector<ecs::Entity>{};
      }});
  ObjectGroup camp;
  camp.main_index = 0;
  for (const float x : {0.0f, 3.0f}) {
    tiled::MapObject object;
    object.name = x == 0.0f ? "main" : "tent";
    object.x = x;
    object.y = 4.0f;
    if (x == 0.0f) {
      object.shape.kind = tiled::ShapeKind::Point;
      object.shape.point = {x, 4.0f};
    } else {
      object.width = object.shape.width = 1.0f;
      object.height = object.shape.height = 1.0f;
    }
    camp.tilemap.objects.push_back(object);
  }
  w.world.fetch_mut<GroupLoader>().groups.emplace("camp", camp);
  const ecs::Entity p = w.player("Sam", "u1", {kAdministrator});
  protos::InputCheatMessage message;
  message.command = "spawn_group camp";
  message.x = 100.0f;
  message.y = 100.0f;
  w.world.get_mut<network::NetworkComponent>(p)->received.push_back(protos::make_message(message));
  w.type(p, "spawn_group nowhere");
  w.tick();
  EXPECT_TRUE(spawned.empty()) << "the spawn waits for the world's maintenance";
  w.world.maintain();
  ASSERT_EQ(spawned.size(), 1u) << "an unknown group spawns nothing";
  const auto& objects = spawned[0].tilemap.objects;
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_FLOAT_EQ(objects[1].x - objects[0].x, 3.0f) << "every object moves by the same offset";
  EXPECT_FLOAT_EQ(objects[1].y, objects[0].y);
  EXPECT_FLOAT_EQ(objects[0].shape.point.x, objects[0].x) << "a point object's point moves with it";
  EXPECT_FLOAT_EQ(objects[0].shape.point.y, objects[0].y);
  EXPECT_NEAR(objects[0].x, 100.0f, 2.0f * 5.0f + 1.0f);
  EXPECT_NEAR(objects[0].y, 96.0f, 2.0f * 5.0f + 1.0f);
  EXPECT_FLOAT_EQ(w.world.fetch<GroupLoader>().groups.at("camp").tilemap.objects[0].x, 0.0f)
      << "the loaded group itself stays where it was";
}

}  // namespace
}  // namespace velmoran::modules::cheat
