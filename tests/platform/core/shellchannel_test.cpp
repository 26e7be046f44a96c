// The shell channel without a window system: frames, the server's conversation, the command
// texts, the socket path, taking the path over, the client against scripted servers, and the
// hand-over of a start to a window that is slow to answer.
#include "platform/core/shellchannel.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/commandline.h"
#include "platform/core/shellcommand.h"
#include "platform/core/shellconversation.h"
#include "platform/core/shellhandover.h"
#include "tests/support/testenv.h"

namespace {

using namespace std::string_literals;

// Service and topic are parted by a NUL. It is added as a character because a string literal
// holding only a NUL would append nothing.
std::string Names(const std::string& service, const std::string& topic) { return service + '\0' + topic; }
std::string Initiate(const std::string& service = "yorvel32", const std::string& topic = "system") {
    return EncodeShellFrame(kShellInitiate, Names(service, topic));
}
std::string Execute(const std::string& text) { return EncodeShellFrame(kShellExecute, text); }
// A terminate frame has no body, and both sides use the same bytes: the client to end the
// conversation, the server to confirm it.
const std::string kTerminate = EncodeShellFrame(kShellTerminate);
// The answer to a command is an acknowledgement with a body of one byte, 1 for accepted and 0 for
// refused.
const std::string kPositive = EncodeShellFrame(kShellAck, "\x01"s);

// Builds just the four length bytes, lowest first, so that a test can announce a length with no
// matching body behind it. 258, for example, becomes 02 01 00 00.
std::string LengthOnly(std::uint32_t length) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
    return bytes;
}

TEST(ShellFrame, LengthPrefixedLittleEndian) {
    // The length counts the step letter and the body, so E with two characters gives 3. The
    // literal is split because the letters E, a and b would otherwise be read as further digits of
    // the last hex escape.
    EXPECT_EQ(EncodeShellFrame(kShellExecute, "ab"), "\x03\x00\x00\x00"s "Eab");
    EXPECT_EQ(kTerminate, "\x01\x00\x00\x00"s "T");

    struct Case {
        const char* name;
        std::string buffer;
        ShellFrameStatus status;
        std::string body;  // of the frame taken
        std::string left;  // in the buffer afterwards
    };
    // The step letter takes one byte of the allowed length, so this body makes a frame of exactly
    // the largest size.
    const std::string big(kShellMaxFrame - 1, 'x');
    // Execute("abc") is 4 + 1 + 3 = 8 bytes, so the body cut at 6 still lacks two. A length of 0
    // is malformed because it leaves no room for the step letter. A length above the limit is
    // refused from the four bytes alone, without waiting for a body.
    const Case cases[] = {
        {"empty", "", ShellFrameStatus::kNeedMore, "", ""},
        {"length cut", "\x03\x00"s, ShellFrameStatus::kNeedMore, "", "\x03\x00"s},
        {"body cut", Execute("abc").substr(0, 6), ShellFrameStatus::kNeedMore, "", Execute("abc").substr(0, 6)},
        {"one frame", Execute("abc"), ShellFrameStatus::kFrame, "abc", ""},
        {"two packed", Execute("a") + kTerminate, ShellFrameStatus::kFrame, "a", kTerminate},
        {"largest", Execute(big), ShellFrameStatus::kFrame, big, ""},
        {"length 0", LengthOnly(0) + "E", ShellFrameStatus::kMalformed, "", LengthOnly(0) + "E"},
        {"one too long", LengthOnly(kShellMaxFrame + 1), ShellFrameStatus::kMalformed, "",
         LengthOnly(kShellMaxFrame + 1)},
        {"4 GiB", "\xff\xff\xff\xff"s, ShellFrameStatus::kMalformed, "", "\xff\xff\xff\xff"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffer = c.buffer;
        ShellFrame frame;
        // Bytes leave the buffer only when a whole frame is taken. While more is needed they must
        // stay, because the caller appends the next piece to them.
        EXPECT_EQ(TakeShellFrame(buffer, frame), c.status);
        // The body has a meaning only after a frame was taken, so the other outcomes are judged by
        // status and buffer alone.
        if (c.status == ShellFrameStatus::kFrame) {
            EXPECT_EQ(frame.body, c.body);
        }
        EXPECT_EQ(buffer, c.left);
    }
}

TEST(ShellConversation, StepsAnsweredOrHungUp) {
    // The reply is every answer frame joined in order, the commands are those passed on to the
    // window, and closed tells whether the conversation is over at the end of the input.
    struct Case {
        const char* name;
        std::string input;
        std::string reply;
        std::vector<std::string> commands;
        bool closed;
    };
    const std::string open = "[open(\"/a.evt\")]";
    std::string manyExecutes, manyAcks;
    std::vector<std::string> manyCommands;
    // Fills a conversation exactly up to the command limit, with one positive answer for each
    // command; a case below then adds one more.
    for (std::size_t i = 0; i < kShellMaxCommands; ++i) {
        manyExecutes += Execute(open);
        manyAcks += kPositive;
        manyCommands.push_back(open);
    }
    // A first step that is not a valid initiate for this service and topic is closed without a
    // reply. After a good initiate, a fault closes the conversation but the answers already given
    // still count. The acknowledgement repeats the names as the client spelled them, not as the
    // server knows them.
    const Case cases[] = {
        {"whole conversation", Initiate() + Execute(open) + kTerminate,
         EncodeShellFrame(kShellAck, Names("yorvel32", "system")) + kPositive + kTerminate, {open}, true},
        {"names in any letter case, answered with the client's", Initiate("YorVel32", "SYSTEM"),
         EncodeShellFrame(kShellAck, Names("YorVel32", "SYSTEM")), {}, false},
        {"two commands in one conversation", Initiate() + Execute("a") + Execute("b"),
         EncodeShellFrame(kShellAck, Names("yorvel32", "system")) + kPositive + kPositive, {"a", "b"}, false},
        {"a command ends at a NUL", Initiate() + Execute("[open(\"/a\0b\")]"s),
         EncodeShellFrame(kShellAck, Names("yorvel32", "system")) + kPositive, {"[open(\"/a"}, false},
        {"wrong topic", Initiate("yorvel32", "files"), "", {}, true},
        {"another service", Initiate("notepad", "system"), "", {}, true},
        {"no topic", EncodeShellFrame(kShellInitiate, "yorvel32"), "", {}, true},
        {"no service", EncodeShellFrame(kShellInitiate, Names("", "system")), "", {}, true},
        {"execute before initiate", Execute(open), "", {}, true},
        {"unknown step", Initiate() + EncodeShellFrame(static_cast<ShellStep>('X')),
         EncodeShellFrame(kShellAck, Names("yorvel32", "system")), {}, true},
        {"oversized frame after initiate", Initiate() + LengthOnly(kShellMaxFrame + 1) + "E",
         EncodeShellFrame(kShellAck, Names("yorvel32", "system")), {}, true},
        {"the command past the limit ends the conversation unanswered",
         Initiate() + manyExecutes + Execute(open) + kTerminate,
         EncodeShellFrame(kShellAck, Names("yorvel32", "system")) + manyAcks, manyCommands, true},
        {"frames after terminate are not read", Initiate() + kTerminate + Execute(open),
         EncodeShellFrame(kShellAck, Names("yorvel32", "system")) + kTerminate, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stream socket may deliver the same bytes in pieces of any size, so both ways of
        // feeding must give the same replies, commands and closing.
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(byteByByte ? "fed byte by byte" : "fed at once");
            CShellConversation conversation("yorvel32");
            CShellConversation::Output all;
            if (byteByByte) {
                for (char ch : c.input) {
                    // Nothing more is fed once the conversation is closed. In the case with frames
                    // after terminate, the loop stops at the T, and the execute behind it is not
                    // offered.
                    if (conversation.IsClosed())
                        break;
                    auto out = conversation.Receive(std::string_view(&ch, 1));
                    all.reply += out.reply;
                    all.commands.insert(all.commands.end(), out.commands.begin(), out.commands.end());
                    // Replies and commands add up over the calls, while close is a state, so the
                    // value of the last call counts.
                    all.close = out.close;
                }
            } else {
                all = conversation.Receive(c.input);
            }
            EXPECT_EQ(all.reply, c.reply);
            EXPECT_EQ(all.commands, c.commands);
            EXPECT_EQ(all.close, c.closed);
            // The closing is told twice, in the output and by IsClosed, and the two must agree.
            EXPECT_EQ(conversation.IsClosed(), c.closed);
        }
    }
}

TEST(ShellCommand, TextsTakenApartExactly) {
    // The defaults let a refused text end after the flag and let an open or print leave the
    // printer parts empty.
    struct Case {
        const char* name;
        std::string text;
        bool understood;
        ShellCommand::Kind kind = ShellCommand::kOpen;
        std::string file{}, printer{}, driver{}, port{};
    };
    const Case cases[] = {
        {"open", "[open(\"/home/a/x.evt\")]", true, ShellCommand::kOpen, "/home/a/x.evt"},
        {"open, the name up to the next quote", "[open(\"/a b.evt\" and more", true, ShellCommand::kOpen, "/a b.evt"},
        {"an escaped double quote", R"([open("/a \"b\".evt")])", true, ShellCommand::kOpen, "/a \"b\".evt"},
        {"an escaped backslash", R"([open("/a\\b.evt")])", true, ShellCommand::kOpen, R"(/a\b.evt)"},
        {"an escaped backslash before the closing quote", R"([open("/a\\")])", true, ShellCommand::kOpen, R"(/a\)"},
        {"any other backslash is itself, as in older texts", R"([open("C:\x\y.evt")])", true, ShellCommand::kOpen,
         R"(C:\x\y.evt)"},
        {"an escaped quote does not close the name", R"([open("/a\")])", false},
        {"print to with escapes in its parts", R"([printto("/x\".evt","La\"ser","w\\","p")])", true,
         ShellCommand::kPrintTo, "/x\".evt", "La\"ser", R"(w\)", "p"},
        {"open of an empty name", "[open(\"\")]", true, ShellCommand::kOpen, ""},
        {"print", "[print(\"/x.evt\")]", true, ShellCommand::kPrint, "/x.evt"},
        {"print to", "[printto(\"/x.evt\",\"Laser\",\"winspool\",\"LPT1:\")]", true, ShellCommand::kPrintTo,
         "/x.evt", "Laser", "winspool", "LPT1:"},
        {"print to with empty parts", "[printto(\"/x.evt\",\"\",\"\",\"\")]", true, ShellCommand::kPrintTo, "/x.evt"},
        {"open without its closing quote", "[open(\"/x.evt)]", false},
        {"print without its closing quote", "[print(\"/x.evt", false},
        {"print to without its three parts", "[printto(\"/x.evt\")]", false},
        {"print to with two parts", "[printto(\"/x.evt\",\"Laser\",\"winspool\")]", false},
        {"print to, last part unclosed", "[printto(\"/x.evt\",\"Laser\",\"winspool\",\"LPT1:", false},
        {"print to, blank after the comma", "[printto(\"/x.evt\", \"Laser\",\"w\",\"p\")]", false},
        {"letter case counts", "[OPEN(\"/x.evt\")]", false},
        {"no quote after the parenthesis", "[open(/x.evt)]", false},
        {"blank before the bracket", " [open(\"/x.evt\")]", false},
        {"activate", "[activate()]", true, ShellCommand::kActivate},
        {"activate, what follows not looked at", "[activate()] now", true, ShellCommand::kActivate},
        {"activate with letter case", "[Activate()]", false},
        {"activate unclosed", "[activate(", false},
        {"another command", "[new()]", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto command = ParseShellCommand(c.text);
        // Stops the test on a wrong verdict, so that the fields below are read only from a command
        // that exists.
        ASSERT_EQ(command.has_value(), c.understood);
        if (!command)
            continue;
        EXPECT_EQ(command->kind, c.kind);
        EXPECT_EQ(command->fileName, c.file);
        EXPECT_EQ(command->printerName, c.printer);
        EXPECT_EQ(command->driverName, c.driver);
        EXPECT_EQ(command->portName, c.port);
    }
}

TEST(ShellConversation, ARefusedCommandGetsANegativeAnswerAndGoesNowhere) {
    std::vector<std::string> offered;
    // The callback is asked about each command and its result decides the answer. It notes every
    // command it sees, so that being asked and being passed on can be checked apart.
    CShellConversation conversation("yorvel32", [&](const ShellRequest& request) {
        offered.push_back(request.command);
        return request.command != "b";
    });
    const auto out = conversation.Receive(Initiate() + Execute("a") + Execute("b") + Execute("c"));
    // Three commands arrive in one call and are answered in order: yes, no, yes. The refusal needs
    // a string that keeps its NUL byte; an ordinary literal would be taken as empty.
    EXPECT_EQ(out.reply, EncodeShellFrame(kShellAck, Names("yorvel32", "system")) + kPositive +
                             EncodeShellFrame(kShellAck, "\x00"s) + kPositive);
    EXPECT_EQ(offered, (std::vector<std::string>{"a", "b", "c"})) << "asked before each answer";
    // The refused command is left out of the output, though the callback did see it.
    EXPECT_EQ(out.commands, (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(out.close) << "the conversation goes on";
}

TEST(ShellCommand, NamesMadeFullForAWindowInAnotherFolder) {
    ScopedTempDir here;
    // Relative names are completed from the current folder of the process, so the test moves into
    // a known one first.
    ScopedCurrentDir inside(here.path());
    ASSERT_TRUE(inside.entered());
    const std::string h = here.path();
    // The opening part up to the quote takes 7 characters, and the slash plus the closing quote,
    // parenthesis and bracket take 4. With the folder name between them, the finished command is
    // exactly as long as the limit allows.
    const std::string longest(kShellCommandLimit - 7 - h.size() - 4, 'n');  // ends at the limit
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> sent;
    };
    // Only the file name is changed; the printer parts and any text after the command are carried
    // over. A name with escapes is decoded, made full and escaped again, so its marks are not
    // doubled twice. Without a result, the completed command would be too long to send.
    const Case cases[] = {
        {"open", "[open(\"rel.evt\")]", "[open(\"" + h + "/rel.evt\")]"},
        {"print", "[print(\"./a/b.evt\")]", "[print(\"" + h + "/a/b.evt\")]"},
        {"print to keeps its parts", "[printto(\"c.evt\",\"Laser\",\"w\",\"p\")] x",
         "[printto(\"" + h + "/c.evt\",\"Laser\",\"w\",\"p\")] x"},
        {"a name with escapes, read and written again", R"([open("a\"b\\.evt")])", "[open(\"" + h + R"(/a\"b\.evt")])"},
        {"a full name stays", "[open(\"/x/a.evt\")]", "[open(\"/x/a.evt\")]"},
        {"an empty name stays", "[open(\"\")]", "[open(\"\")]"},
        {"a text nobody understands stays", "[ready()]", "[ready()]"},
        {"the longest that fits", "[open(\"" + longest + "\")]", "[open(\"" + h + "/" + longest + "\")]"},
        {"one more does not", "[open(\"" + longest + "n\")]", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShellCommandWithFullPath(c.text), c.sent);
    }
}

TEST(ShellCommand, WhatAStartAsksOfTheRunningWindow) {
    ScopedTempDir here;
    ScopedCurrentDir inside(here.path());
    ASSERT_TRUE(inside.entered());
    // PATH_MAX counts the closing NUL, so the longest name has PATH_MAX - 1 characters: 3 for the
    // start and PATH_MAX - 4 letters.
    const std::string deepest = "/x/" + std::string(PATH_MAX - 4, 'n');  // the longest path there is
    // An empty request means that the running window is not asked and the start has to do the work
    // itself.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::optional<std::string> request;
    };
    // Only a plain start and the opening of a file are handed to the window. Print and print to
    // give no request, and neither does a name that would break the command limit.
    const Case cases[] = {
        {"no arguments", {}, "[activate()]"},
        {"/dde starts as without it", {"/dde"}, "[activate()]"},
        {"a relative file", {"a.evt"}, "[open(\"" + here.file("a.evt") + "\")]"},
        {"a quoted full file", {"\"/x/a b.evt\""}, "[open(\"/x/a b.evt\")]"},
        {"print", {"/p", "a.evt"}, std::nullopt},
        {"print to", {"/pt", "a.evt", "L", "d", "p"}, std::nullopt},
        {"a name with a double quote", {"/x/a\"b.evt"}, R"([open("/x/a\"b.evt")])"},
        {"a name ending in a backslash", {R"(/x/a\)"}, R"([open("/x/a\\")])"},
        {"the longest path", {deepest}, "[open(\"" + deepest + "\")]"},
        {"a name too long for a command", {"/x/" + std::string(kShellCommandLimit, 'n')}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCommandLineInfo info;
        ParseCommandLine(info, c.args);
        EXPECT_EQ(ShellRequestForCommandLine(info), c.request);
    }
}

// Every name a start can be given reads back the same in the window.
TEST(ShellCommand, NamesComeBackAsTheyWent) {
    // The last two names are the worst case for length, since each of their marks needs a
    // backslash. With a PATH_MAX of 4096, 4094 marks become 8188 characters, and the command
    // around them brings the request to 8199.
    const std::string names[] = {
        "/a.evt", R"(/a "b".evt)", R"(/a\b.evt)", R"(/a\\b.evt)", R"(/a\)", R"(/a\")", R"(/\"\\"\)",
        "/" + std::string(PATH_MAX - 2, '"'), "/" + std::string(PATH_MAX - 2, '\\'),
    };
    for (const std::string& name : names) {
        // Shortened, because the longest names would flood the output of a failure.
        SCOPED_TRACE(name.substr(0, 40));
        CCommandLineInfo info;
        // The fields are set directly, so the name reaches the request without passing through the
        // command line parser first.
        info.m_nShellCommand = CCommandLineInfo::FileOpen;
        info.m_strFileName = name;
        const std::optional<std::string> request = ShellRequestForCommandLine(info);
        ASSERT_TRUE(request.has_value());
        // Even a name made only of escaped marks has to fit, or a file with a legal name could not
        // be handed over.
        EXPECT_LE(request->size(), kShellCommandLimit);
        const std::optional<ShellCommand> command = ParseShellCommand(*request);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->fileName, name);
        // And through a frame, as the channel carries it.
        std::string bytes = EncodeShellFrame(kShellExecute, EncodeShellExecute(*request, {}));
        ShellFrame frame;
        ASSERT_EQ(TakeShellFrame(bytes, frame), ShellFrameStatus::kFrame);
        EXPECT_EQ(DecodeShellExecute(frame.body).command, *request);
    }
}

TEST(ShellExecute, TheLaunchersActivationGoesAfterTheCommand) {
    const std::string command = "[open(\"/x.evt\")]";
    struct Case {
        const char* name;
        std::string body;
        ShellActivation activation;
    };
    // Exactly the longest value accepted; one case adds a single character to pass the limit.
    const std::string longest(kShellMaxActivation, 't');
    // After the command come name and value pairs, each behind a NUL. The expected pair holds the
    // token first and the startup id second, whatever their order in the body.
    const Case cases[] = {
        {"the command alone, as older senders send it", command, {}},
        {"a token", command + "\0XDG_ACTIVATION_TOKEN=abc-123"s, {"abc-123", ""}},
        {"a startup id", command + "\0DESKTOP_STARTUP_ID=kde-1_TIME42"s, {"", "kde-1_TIME42"}},
        {"both, either order", command + "\0DESKTOP_STARTUP_ID=id\0XDG_ACTIVATION_TOKEN=tok"s, {"tok", "id"}},
        {"the longest token", command + "\0XDG_ACTIVATION_TOKEN="s + longest, {longest, ""}},
        {"one longer is dropped", command + "\0XDG_ACTIVATION_TOKEN="s + longest + "t", {}},
        {"a blank or a control character is dropped",
         command + "\0XDG_ACTIVATION_TOKEN=a b\0DESKTOP_STARTUP_ID=a\nb"s, {}},
        {"an empty value is dropped", command + "\0XDG_ACTIVATION_TOKEN="s, {}},
        {"unknown names and stray text are left out", command + "\0HOME=/root\0junk\0\0"s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShellRequest request = DecodeShellExecute(c.body);
        // The command is the same in every case: a bad or unknown addition is dropped by itself
        // and never costs the command.
        EXPECT_EQ(request.command, command);
        EXPECT_EQ(request.activation, c.activation);
    }
    const ShellActivation both{"tok", "id_TIME7"};
    EXPECT_EQ(DecodeShellExecute(EncodeShellExecute(command, both)).activation, both);
    EXPECT_EQ(EncodeShellExecute(command, {}), command) << "nothing is added without a launcher's";
    // The check is made when sending as well, so a token with a blank leaves the plain command
    // without a trailing NUL.
    EXPECT_EQ(EncodeShellExecute(command, {"a b", ""}), command) << "what is not valid is not sent";
}

class ShellPathTest : public testing::Test {
protected:
    // A name of our own, so the fallback folder under /tmp belongs to this test alone.
    std::string exe = "yorvel-shelltest-" + std::to_string(::getpid());
    // Repeats the rule by which ShellChannelPath names its fallback, the program name with the
    // user id, and must change with it. It is built from exe and therefore has to be declared
    // after it.
    std::string fallback = "/tmp/" + exe + "-" + std::to_string(::geteuid());
    void TearDown() override {
        // With an error code, remove_all reports trouble instead of throwing. If a link stands at
        // this path, the link is removed and not the folder it leads to.
        std::error_code ec;
        std::filesystem::remove_all(fallback, ec);
    }
};

TEST_F(ShellPathTest, RuntimeFolderOrAPrivateFallback) {
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/77");
        EXPECT_EQ(ShellChannelPath(exe), "/run/user/77/" + exe);
        EXPECT_EQ(ShellChannelPath("a/b"), std::nullopt) << "a name, not a path";
        EXPECT_EQ(ShellChannelPath(std::string(120, 'n')), std::nullopt) << "beyond a socket address";
    }
    // Unset, relative and empty all count as no runtime folder. The cast gives the list one
    // element type, which a bare nullptr next to string literals would prevent.
    for (const char* value : {static_cast<const char*>(nullptr), "relative/dir", ""}) {
        SCOPED_TRACE(value ? value : "unset");
        // A string cannot be built from a null pointer, so the unset case is passed on as an empty
        // optional.
        std::optional<std::string> setting;
        if (value)
            setting = value;
        ScopedEnv runtime("XDG_RUNTIME_DIR", setting);
        // The first round has to create the folder; the later rounds find it there and must accept
        // it.
        EXPECT_EQ(ShellChannelPath(exe), fallback + "/" + exe);
        struct stat st {};
        // Unlike stat, lstat does not follow a link, so a link to a folder would fail the check
        // below.
        ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST_F(ShellPathTest, FallbackThatIsNotAPrivateFolderIsRefused) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedTempDir elsewhere;
    // A link stands where the private folder belongs. It leads to a real folder, so only a check
    // of the link itself can tell the difference.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), fallback.c_str()), 0);
    EXPECT_EQ(ShellChannelPath(exe), std::nullopt) << "a link could lead anywhere";
    ::unlink(fallback.c_str());

    // The umask may cut the mode given to mkdir, so chmod opens the folder fully afterwards. The
    // 0700 found below can then only come from ShellChannelPath.
    ASSERT_EQ(::mkdir(fallback.c_str(), 0777), 0);
    ::chmod(fallback.c_str(), 0777);
    EXPECT_EQ(ShellChannelPath(exe), fallback + "/" + exe) << "our own folder is closed again";
    struct stat st {};
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Looks at the entry itself without following a link; a missing file counts as no socket.
bool IsSocketFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

TEST(ShellListen, FirstOwnsThePathAndOnlyAStaleSocketIsRemoved) {
    ScopedTempDir dir;
    const std::string path = dir.file("yorvel32");

    ShellListenResult first = ShellListen(path);
    ASSERT_GE(first.listenFd, 0);
    EXPECT_TRUE(IsSocketFile(path));
    // The second caller gets no descriptor but is told that the path is taken, which sets this
    // outcome apart from other failures.
    ShellListenResult second = ShellListen(path);
    EXPECT_EQ(second.listenFd, -1);
    EXPECT_TRUE(second.taken);
    // The system completes a connection to a listening socket before anyone accepts it. The client
    // therefore gets through and misses only the answer, which is not the same as finding no
    // server.
    EXPECT_EQ(ShellSendCommand(path, "x", "y", 100), ShellSendResult::kNoAnswer)
        << "the first still listens (nobody answers in this test)";

    // A second owner that holds no lock (an older build, say) but answers is not removed.
    ShellUnlisten(first, path);
    EXPECT_FALSE(IsSocketFile(path));
    // This socket is bound by hand, so no lock goes with it and only connecting can show that
    // somebody listens.
    int live = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the last byte is left out of the copy, so the path always ends in
    // a NUL.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(live, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(live, 1), 0);
    ShellListenResult third = ShellListen(path);
    EXPECT_EQ(third.listenFd, -1);
    EXPECT_TRUE(third.taken);
    EXPECT_TRUE(IsSocketFile(path));

    // Once it no longer listens the file is stale and taken over.
    ::close(live);
    // Closing a socket does not remove its file, and bind fails on a path that exists. The new
    // owner can succeed only because the dead file is cleared away first.
    ShellListenResult fourth = ShellListen(path);
    EXPECT_GE(fourth.listenFd, 0);
    EXPECT_FALSE(fourth.taken);
    ShellUnlisten(fourth, path);

    // Something that is not a socket is never removed.
    WriteFileText(path, "mine");
    // Listening fails here, and the content must survive: the clearing of stale files is for
    // sockets alone.
    ShellListenResult fifth = ShellListen(path);
    EXPECT_EQ(fifth.listenFd, -1);
    EXPECT_EQ(ReadFileText(path), "mine");
}

TEST(ShellListen, UnlistenLeavesASuccessorsSocket) {
    ScopedTempDir dir;
    const std::string path = dir.file("yorvel32");
    ShellListenResult first = ShellListen(path);
    ASSERT_GE(first.listenFd, 0);
    ::unlink(path.c_str());
    // The first owner's file is gone and another socket now has the same name. The name alone can
    // no longer tell whose it is.
    int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The first owner must give up its channel without deleting the file that the other socket has
    // put there.
    ShellUnlisten(first, path);
    EXPECT_TRUE(IsSocketFile(path));
    ::close(other);
}

// A server in a child process that answers one connection as told, after busyMs.
enum class Script { kAcknowledge, kRefuse, kHangUpAfterInitiate, kSilent };

// The socket listens before the fork, so a client can connect as soon as this returns, even while
// the child is still sleeping. Returns the child's pid, which the caller must kill and reap, or -1
// if the path could not be taken.
pid_t StartScriptedServer(const std::string& path, Script script, int busyMs = 0) {
    ShellListenResult listening = ShellListen(path);
    if (listening.listenFd < 0)
        return -1;
    const pid_t pid = ::fork();
    // The parent closes its copies so that the child alone keeps the channel. A listening
    // descriptor left open here would keep the socket alive after the child was killed.
    if (pid != 0) {
        ::close(listening.listenFd);
        ::close(listening.lockFd);
        return pid;
    }
    ::usleep(static_cast<useconds_t>(busyMs) * 1000);
    pollfd p{listening.listenFd, POLLIN, 0};
    ::poll(&p, 1, 5000);
    const int fd = ::accept(listening.listenFd, nullptr, nullptr);
    std::string buffer;
    ShellFrame frame;
    // Reads until a whole frame is in the buffer and leaves it in frame. Bytes of a following
    // frame stay in the buffer for the next call. Gives false when the client has hung up or
    // reading fails.
    auto next = [&]() -> bool {
        while (TakeShellFrame(buffer, frame) != ShellFrameStatus::kFrame) {
            char chunk[256];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    };
    // Without MSG_NOSIGNAL, writing to a client that already gave up would raise SIGPIPE and end
    // the child.
    auto send = [&](const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); };
    // The connection is accepted but nothing is read or answered; the child then stays until a
    // signal ends it.
    if (script == Script::kSilent) {
        ::pause();
        ::_exit(0);
    }
    // Sends back the names just as they came, which is what a client expects as the answer to its
    // initiate.
    if (next())
        send(EncodeShellFrame(kShellAck, frame.body));
    // Leaving closes the connection, so the client loses it before its command gets an answer.
    if (script == Script::kHangUpAfterInitiate)
        ::_exit(0);
    // The two scripts that get this far differ only in this byte, 1 for accepted and 0 for
    // refused.
    if (next())
        send(EncodeShellFrame(kShellAck, script == Script::kAcknowledge ? "\x01"s : "\x00"s));
    if (next() && frame.step == kShellTerminate)
        send(kTerminate);
    ::_exit(0);
}

TEST(ShellSend, ClientReportsWhatTheServerAnswered) {
    struct Case {
        const char* name;
        Script script;
        ShellSendResult expected;
    };
    const Case cases[] = {
        {"acknowledged", Script::kAcknowledge, ShellSendResult::kAcknowledged},
        {"refused", Script::kRefuse, ShellSendResult::kRefused},
        {"hangs up before the acknowledgement", Script::kHangUpAfterInitiate, ShellSendResult::kNoAnswer},
        {"never answers: the client gives up", Script::kSilent, ShellSendResult::kNoAnswer},
    };
    // Each case gets its own folder and its own server, because a scripted server serves a single
    // connection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        const std::string path = dir.file("yorvel32");
        const pid_t server = StartScriptedServer(path, c.script);
        ASSERT_GT(server, 0);
        EXPECT_EQ(ShellSendCommand(path, "yorvel32", "[open(\"/x.evt\")]", 300), c.expected);
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }

    ScopedTempDir dir;
    // No file at the path and a file that is not a socket both mean that there is no server, as
    // opposed to one that stays silent.
    EXPECT_EQ(ShellSendCommand(dir.file("yorvel32"), "yorvel32", "x", 300), ShellSendResult::kNoServer);
    WriteFileText(dir.file("plain"), "");
    EXPECT_EQ(ShellSendCommand(dir.file("plain"), "yorvel32", "x", 300), ShellSendResult::kNoServer);
}

// A start facing a window that holds the channel: it waits while the holder lives, tells once
// that it does, and never reports "no window" while one lives.
TEST(ShellHandOver, WaitsForALiveHolderAndOnlyForIt) {
    enum Holder { kNone, kStaleSocket, kAnswersAtOnce, kBusyThenAnswers, kBusyThenRefuses, kNeverAnswers, kDiesWhileBusy,
                  kNeverAnswersLockGone };
    struct Case {
        const char* name;
        Holder holder;
        ShellHandOverResult result;
        int notices;
    };
    // The notice is due after 200 ms. The holders that are busy for 600 ms, that die at 600 ms or
    // that never answer therefore cause exactly one, and those settled at once cause none.
    const Case cases[] = {
        {"nobody ever started", kNone, ShellHandOverResult::kNoWindow, 0},
        {"the socket of one that died", kStaleSocket, ShellHandOverResult::kNoWindow, 0},
        {"a window that answers", kAnswersAtOnce, ShellHandOverResult::kTaken, 0},
        {"busy past the notice, then it answers", kBusyThenAnswers, ShellHandOverResult::kTaken, 1},
        {"busy, then it refuses", kBusyThenRefuses, ShellHandOverResult::kRefused, 1},
        {"it never answers: the start gives up", kNeverAnswers, ShellHandOverResult::kNoAnswer, 1},
        {"it dies while the start waits", kDiesWhileBusy, ShellHandOverResult::kNoWindow, 1},
        // A listener is proof of a window, even when its lock file was cleaned away: taking
        // the channel then would only find it live again, round after round.
        {"it never answers and its lock file is gone", kNeverAnswersLockGone, ShellHandOverResult::kNoAnswer, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        const std::string path = dir.file("yorvel32");
        pid_t holder = -1;
        switch (c.holder) {
        case kNone:
            break;
        case kStaleSocket:
            // A killed process cannot clean up, so its socket file stays behind with nobody
            // listening on it.
            holder = StartScriptedServer(path, Script::kSilent);
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
            // The child is already reaped and its number may be used again, so the cleanup at the
            // end must not signal it.
            holder = -1;
            break;
        case kAnswersAtOnce:
            holder = StartScriptedServer(path, Script::kAcknowledge);
            break;
        case kBusyThenAnswers:
            // 600 ms lies past the notice at 200 ms but well within the limit of 10 seconds, so
            // the answer still arrives in time.
            holder = StartScriptedServer(path, Script::kAcknowledge, 600);
            break;
        case kBusyThenRefuses:
            holder = StartScriptedServer(path, Script::kRefuse, 600);
            break;
        case kNeverAnswers:
        case kDiesWhileBusy:
            // Both holders stay silent; they differ in the limit set below and in the thread that
            // kills one of them.
            holder = StartScriptedServer(path, Script::kSilent);
            break;
        case kNeverAnswersLockGone:
            // The lock file goes while the child still listens, so only the socket can prove that
            // a window lives.
            holder = StartScriptedServer(path, Script::kSilent);
            ::unlink((path + ".lock").c_str());
            break;
        }
        // Stops here if the server did not start; otherwise the thread below could send its signal
        // to -1, which means every process the user may signal.
        if (c.holder != kNone && c.holder != kStaleSocket) {
            ASSERT_GT(holder, 0);
        }
        std::atomic<int> notices = 0;
        // The first time is when the notice comes, the second when the start gives up. Only
        // holders that never answer get the short limit of 900 ms, to keep the test quick; the
        // others must be settled by the holder and not by the clock.
        CShellPatience patience(std::chrono::milliseconds(200), std::chrono::milliseconds(c.holder == kNeverAnswers || c.holder == kNeverAnswersLockGone ? 900 : 10000),
                                [&notices] { ++notices; });
        std::thread killer;
        // The hand-over blocks this thread, so another has to kill the holder meanwhile. At 600 ms
        // the notice has been given and the limit is still far off.
        if (c.holder == kDiesWhileBusy)
            killer = std::thread([holder] {
                ::usleep(600 * 1000);
                ::kill(holder, SIGKILL);
            });
        EXPECT_EQ(ShellHandOver(path, "yorvel32", {"[open(\"/x.evt\")]", {}}, patience), c.result);
        EXPECT_EQ(notices, c.notices);
        // Joined before the child is reaped, so the late signal cannot hit a process that has
        // taken over its number. A thread that is still joinable when destroyed would also end the
        // program.
        if (killer.joinable())
            killer.join();
        // Ends a server that is still waiting and reaps one that has already left.
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
    }
}

}  // namespace
