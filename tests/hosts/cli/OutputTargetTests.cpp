// Every file a command writes (OUT, --save-state, --plot, a user preset) is handled alike: a name that is not
// a regular file is refused before any work, a link to a regular file is written through, a full disk keeps
// the earlier file, and one failing output leaves every other output of the command as it was.

#include "CliTestSupport.h"

#include <OutputSet.h>
#include <Platform.h>
#include <StagedFile.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn further down hands this process's environment on to the child, and POSIX leaves it
// to the program to declare the variable.
extern char** environ;

namespace aurvel::cli::test
{
namespace
{
// The test inputs here last 0.5 * rate = 24000 frames, which is half a second.
constexpr double rate = 48000.0;

// lstat looks at the name itself and does not follow a link, so a link reports S_IFLNK whatever it
// points to. A name that does not exist gives false.
bool isKind (const juce::File& file, mode_t kind)
{
    struct stat info
    {
    };
    // S_IFMT masks off the permission bits; with them left in, a FIFO of mode 0600 would not
    // compare equal to S_IFIFO.
    return ::lstat (path (file).c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

// What stands at an output's name, and what it must still be after the command refused it.
enum class NonRegular
{
    fifo,
    nullDevice,
    folder,
    socket,
    // The link resolves, but to something that is not a regular file, so a check that merely asks
    // whether the target exists would let it through.
    linkToFifo,
    // A dangling link: following it finds nothing, although the name itself is taken.
    linkToNothing
};

// Makes it; false where this system or user cannot (a device node needs root).
bool make (NonRegular kind, const juce::File& at, const juce::File& scratch)
{
    const auto name = path (at);
    switch (kind)
    {
        case NonRegular::fifo:
            return ::mkfifo (name.c_str(), 0600) == 0;
        case NonRegular::nullDevice:
            // Without the needed privilege mknod fails, make returns false and the case is skipped
            // instead of failing.
            return ::mknod (name.c_str(), S_IFCHR | 0666, makedev (1, 3)) == 0;
        case NonRegular::folder:
            return at.createDirectory().wasOk();
        case NonRegular::socket:
        {
            const int descriptor = ::socket (AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path is a fixed array that must also hold the terminating zero, so a path as
            // long as the array is already too long. The strcpy below relies on this check.
            if (descriptor < 0 || name.size() >= sizeof (address.sun_path))
                return false;
            std::strcpy (address.sun_path, name.c_str());
            // bind is what creates the entry in the folder. Closing the descriptor does not remove
            // it, so the socket's name is still there when the command runs.
            const bool bound = ::bind (descriptor, (const sockaddr*) &address, sizeof (address)) == 0;
            ::close (descriptor);
            return bound;
        }
        case NonRegular::linkToFifo:
            // The link's text is relative and is resolved from the folder the link is in, so `at`
            // has to lie directly in scratch, next to a-fifo.
            return ::mkfifo (path (scratch.getChildFile ("a-fifo")).c_str(), 0600) == 0 &&
                   ::symlink ("a-fifo", name.c_str()) == 0;
        case NonRegular::linkToNothing:
            return ::symlink ("nothing-here", name.c_str()) == 0;
    }
    // Each enumerator returns from its own case, so this is reached just for a value outside the
    // enumeration.
    return false;
}

// Gives the type isKind must find after the run. Both links map to S_IFLNK because isKind does not
// follow them: a link that was swapped for a regular file, or for its own target, fails the
// comparison.
mode_t kindOf (NonRegular kind)
{
    switch (kind)
    {
        case NonRegular::fifo:
            return S_IFIFO;
        case NonRegular::nullDevice:
            return S_IFCHR;
        case NonRegular::folder:
            return S_IFDIR;
        case NonRegular::socket:
            return S_IFSOCK;
        case NonRegular::linkToFifo:
        case NonRegular::linkToNothing:
            return S_IFLNK;
    }
    return 0;
}

// Which output of which command the name is given as.
struct OutputRole
{
    // Becomes part of the generated test name, where GoogleTest accepts letters, digits and
    // underscores.
    const char* name;
    const char* fileName;
    // A plain function pointer is enough because the lambdas in the table capture nothing;
    // whatever they need comes in as arguments.
    std::vector<std::string> (*arguments) (const juce::File& in, const juce::File& scratch, const juce::File& target);
};

// Each row puts the target in a different place on the command line. In the --save-state and
// --plot rows OUT is an ordinary o.wav in scratch, so a command that rendered before checking its
// other output would leave a new entry there for the test to find.
const OutputRole roles[] = {
    {"out", "o.wav",
     [] (const juce::File& in, const juce::File&, const juce::File& t) {
         return std::vector<std::string>{"render", path (in), path (t)};
     }},
    {"saveState", "s.state",
     [] (const juce::File& in, const juce::File& scratch, const juce::File& t)
     {
         return std::vector<std::string>{"render", path (in), path (scratch.getChildFile ("o.wav")), "--save-state",
                                         path (t)};
     }},
    {"plot", "p.png",
     [] (const juce::File& in, const juce::File& scratch, const juce::File& t) {
         return std::vector<std::string>{"render", path (in), path (scratch.getChildFile ("o.wav")), "--plot",
                                         path (t)};
     }},
    {"demoMix", "d.wav",
     [] (const juce::File&, const juce::File&, const juce::File& t) {
         // This command takes no input file, so the lambda ignores its first two parameters; one
         // second keeps the run short.
         return std::vector<std::string>{"demo-mix", path (t), "--seconds", "1"};
     }},
};

struct NonRegularCase
{
    // Points into the static roles array, which outlives the registered tests.
    const OutputRole* role;
    NonRegular kind;
    const char* kindName;
};

// Pairs each role with each kind: 4 roles times 6 kinds give 24 cases.
std::vector<NonRegularCase> nonRegularCases()
{
    const std::pair<NonRegular, const char*> kinds[] = {
        {NonRegular::fifo, "fifo"},
        {NonRegular::nullDevice, "device"},
        {NonRegular::folder, "folder"},
        {NonRegular::socket, "socket"},
        {NonRegular::linkToFifo, "linkToFifo"},
        {NonRegular::linkToNothing, "linkToNothing"},
    };
    std::vector<NonRegularCase> cases;
    for (const auto& role : roles)
        for (const auto& [kind, kindName] : kinds)
            cases.push_back ({&role, kind, kindName});
    return cases;
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of the
// type it prints. Without it a failure would show the raw bytes of the struct.
void PrintTo (const OutputRole& r, std::ostream* os)
{
    *os << r.name;
}

void PrintTo (const NonRegularCase& c, std::ostream* os)
{
    *os << c.role->name << " " << c.kindName;
}

class NonRegularTarget : public ::testing::TestWithParam<NonRegularCase>
{
};

// Refused before any work: nothing is written anywhere, and the name still stands for what it was.
TEST_P (NonRegularTarget, IsRefusedBeforeAnyWorkAndLeftAsItWas)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    // The input is valid audio, so for the render roles the target is what is left to refuse.
    writeWav (in, makeTestSignal (2, (int) (0.5 * rate), rate), rate, 16);
    const auto target = scratch.file (c.role->fileName);
    if (!make (c.kind, target, scratch.get()))
        GTEST_SKIP() << "cannot make a " << c.kindName << " here";
    // Taken after make, so the target, and a-fifo where there is one, belong to the expected
    // listing.
    const auto before = entriesOf (scratch.get());

    const auto result = runCli (c.role->arguments (in, scratch.get(), target));

    EXPECT_NE (result.exitCode, 0) << result.err;
    // A folder has its own message; the other five kinds share one.
    const bool folder = c.kind == NonRegular::folder;
    EXPECT_NE (result.err.find (folder ? "is a folder" : "is not a regular file"), std::string::npos) << result.err;
    EXPECT_TRUE (isKind (target, kindOf (c.kind))) << "the " << c.kindName << " was replaced";
    EXPECT_EQ (entriesOf (scratch.get()), before) << "nothing is written when one output is refused";
}

// Joins role and kind into names such as out_fifo or saveState_linkToNothing, which must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P (Cases, NonRegularTarget, ::testing::ValuesIn (nonRegularCases()),
                          [] (const auto& info)
                          { return std::string (info.param.role->name) + "_" + info.param.kindName; });

class LinkedTarget : public ::testing::TestWithParam<OutputRole>
{
};

// A link to a regular file stays a link, and the file it names holds the new result.
TEST_P (LinkedTarget, IsWrittenThroughAndStaysALink)
{
    const auto& role = GetParam();
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (0.5 * rate), rate), rate, 16);
    const auto real = scratch.file ("real-file");
    // The old text is 17 bytes long, so the size check of more than 100 bytes below cannot be met
    // by a file that was left alone.
    ASSERT_TRUE (real.replaceWithText ("an earlier result"));
    const auto link = scratch.file (role.fileName);
    // The target is relative to the link's folder, and both names lie in the same scratch folder.
    ASSERT_EQ (::symlink ("real-file", path (link).c_str()), 0);

    const auto result = runCli (role.arguments (in, scratch.get(), link));

    ASSERT_EQ (result.exitCode, 0) << result.err;
    // Renaming a finished file over the link's own name would leave a regular file here, and
    // real-file would keep its old text.
    EXPECT_TRUE (isKind (link, S_IFLNK));
    EXPECT_TRUE (isKind (real, S_IFREG));
    EXPECT_GT (real.getSize(), 100) << "the linked file holds the result";
    EXPECT_NE (real.loadFileAsString(), "an earlier result");
}

INSTANTIATE_TEST_SUITE_P (Roles, LinkedTarget, ::testing::ValuesIn (roles),
                          [] (const auto& info) { return std::string (info.param.name); });

// A folder that takes no new file, root included, is found before any work, and nothing else is written.
TEST (OutputsOfOneCommand, AFolderThatTakesNoFileIsRefusedBeforeAnyWork)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (0.5 * rate), rate), rate, 16);
    const auto out = scratch.file ("o.wav");
    const auto plot = scratch.file ("p.png");
    ASSERT_TRUE (out.replaceWithText ("an earlier result"));
    ASSERT_TRUE (plot.replaceWithText ("an earlier picture"));
    const auto before = entriesOf (scratch.get());

    // Two good outputs stand beside the bad one. /proc takes no new file even from root, so the
    // test does not depend on who runs it.
    const auto result = runCli (
        {"render", path (in), path (out), "--plot", path (plot), "--save-state", "/proc/aurvel-test.state", "--json"});

    EXPECT_EQ (result.exitCode, 1) << result.err;
    EXPECT_NE (result.err.find ("\"/proc/aurvel-test.state\" cannot be written"), std::string::npos) << result.err;
    // A missing property reads as a void var, so this asks that the report name no saved state.
    EXPECT_EQ (result.json()["savedState"], juce::var()) << result.out;
    EXPECT_EQ (out.loadFileAsString(), "an earlier result");
    EXPECT_EQ (plot.loadFileAsString(), "an earlier picture");
    // The two checks above compare contents; this one compares the folder's entries and would show
    // a temporary file left behind.
    EXPECT_EQ (entriesOf (scratch.get()), before);
}

// A file replaced by a new result keeps its permissions, so a state kept private stays private.
TEST (OutputsOfOneCommand, ReplacedFilesKeepTheirPermissions)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (0.5 * rate), rate), rate, 16);
    const auto out = scratch.file ("o.wav");
    const auto state = scratch.file ("s.state");
    // The modes differ, so creating all outputs with one fixed mode cannot pass for both files.
    // chmod is not subject to the umask, so the files start with exactly these bits.
    for (const auto& [file, mode] : {std::pair{out, 0640}, std::pair{state, 0600}})
    {
        ASSERT_TRUE (file.replaceWithText ("an earlier file"));
        ASSERT_EQ (::chmod (path (file).c_str(), (mode_t) mode), 0);
    }

    ASSERT_EQ (runCli ({"render", path (in), path (out), "--save-state", path (state)}).exitCode, 0);

    for (const auto& [file, mode] : {std::pair{out, 0640}, std::pair{state, 0600}})
    {
        struct stat info
        {
        };
        ASSERT_EQ (::stat (path (file).c_str(), &info), 0);
        // 07777 keeps the permission, set-id and sticky bits and drops the file type, which stat
        // returns in the same field.
        EXPECT_EQ (info.st_mode & 07777, (mode_t) mode) << path (file);
        // Shows that the file really was replaced; an untouched one would keep its mode without
        // proving anything.
        EXPECT_NE (file.loadFileAsString(), "an earlier file");
    }
}

// A small tmpfs, filled up, stands in for a full disk; skipped where mounting is not allowed. OUT is rendered
// in full before --plot or --save-state fails on it, so these also show one command's outputs landing together.
class FullFileSystem
{
public:
    FullFileSystem()
    {
        // Mounted over the scratch folder itself, so paths made by file() lead onto the tmpfs from
        // here on. On failure mounted stays false and the destructor has nothing to undo.
        if (::mount ("tmpfs", path (scratch.get()).c_str(), "tmpfs", 0, "size=256k") != 0)
            return;
        mounted = true;
    }
    // The body runs before the members are destroyed, so the mount is taken off before scratch
    // goes. MNT_DETACH lets the unmount succeed even while something still uses it.
    ~FullFileSystem()
    {
        if (mounted)
            ::umount2 (path (scratch.get()).c_str(), MNT_DETACH);
    }

    // Ask this before calling fill: without the mount, the same paths lie on the ordinary disk,
    // and fill would use up that one.
    bool isMounted() const noexcept { return mounted; }
    juce::File file (const juce::String& name) const { return scratch.file (name); }
    const juce::File& get() const noexcept { return scratch.get(); }

    // Takes all the room that is left, to the last byte.
    void fill() const
    {
        // The filler stays in the folder after the descriptor is closed, since deleting it would
        // give the room back.
        const int filler = ::open (path (scratch.file ("filler")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::vector<char> piece (4096, 'x');
        // Whole pieces go first for speed, then single bytes take what is too small for a piece.
        // Each loop ends at the first write that is short or fails.
        for (const size_t size : {piece.size(), (size_t) 1})
            while (::write (filler, piece.data(), size) == (ssize_t) size)
                ;
        ::close (filler);
    }

private:
    ScratchFolder scratch;
    bool mounted = false;
};

struct FullDiskOutput
{
    // Also selects the command line in the test body, so a new row needs a matching branch there;
    // an unknown name falls through to save-preset.
    const char* name;
    const char* fileName; // on the full disk; its earlier contents must survive
};

void PrintTo (const FullDiskOutput& c, std::ostream* os)
{
    *os << c.name;
}

class FullDiskForEveryOutput : public ::testing::TestWithParam<FullDiskOutput>
{
};

TEST_P (FullDiskForEveryOutput, KeepsTheEarlierFileAndFails)
{
    const auto& c = GetParam();
    FullFileSystem disk;
    if (!disk.isMounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (0.5 * rate), rate), rate, 16);
    // The full disk doubles as the home folder given to runCli, which brings the user's preset
    // folder onto it.
    const auto home = disk.get();
    // The command is given the name "mine", and the file it has to meet is MINE.aurvel. The
    // folders are made now because a full disk may have no room for them later.
    const auto preset = home.getChildFile ("Documents/Kestrow/Aurvel Presets/MINE.aurvel");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory().wasOk());
    const std::string role = c.name;
    const auto target = role == "savePreset" ? preset : disk.file (c.fileName);
    ASSERT_TRUE (target.replaceWithText ("an earlier file"));
    // Lies on the ordinary disk, where writing would succeed, so keeping its old text shows that a
    // finished OUT is held back when the other output fails.
    const auto otherOutput = scratch.file ("o.wav");
    ASSERT_TRUE (otherOutput.replaceWithText ("an earlier result"));
    // Must come after the earlier files are written and before the listing, which for targets at
    // the top of the disk includes the filler.
    disk.fill();
    const auto before = entriesOf (target.getParentDirectory());

    std::vector<std::string> arguments;
    if (role == "out")
        arguments = {"render", path (in), path (target)};
    else if (role == "saveState")
        arguments = {"render", path (in), path (scratch.file ("o.wav")), "--save-state", path (target)};
    else if (role == "plot")
        arguments = {"render", path (in), path (scratch.file ("o.wav")), "--plot", path (target)};
    else
        arguments = {"save-preset", "mine", "--set", "push=120"};
    const auto result = runCli (arguments, home);

    EXPECT_EQ (result.exitCode, 1) << result.err;
    EXPECT_NE (result.err.find ("could not be written"), std::string::npos) << result.err;
    EXPECT_EQ (target.loadFileAsString(), "an earlier file");
    EXPECT_EQ (entriesOf (target.getParentDirectory()), before) << "no temporary file is left";
    EXPECT_EQ (otherOutput.loadFileAsString(), "an earlier result")
        << "the command's other output, complete, waits for all of them and stays as it was";
    // The exact listing also rules out a temporary file left beside OUT.
    EXPECT_EQ (entriesOf (scratch.get()), (std::vector<std::string>{"in.wav", "o.wav"}));
}

// savePreset takes its path from preset in the test body, so its fileName is not read.
const FullDiskOutput fullDiskOutputs[] = {
    {"out", "o.wav"},
    {"saveState", "s.state"},
    {"plot", "p.png"},
    {"savePreset", ""},
};

INSTANTIATE_TEST_SUITE_P (Outputs, FullDiskForEveryOutput, ::testing::ValuesIn (fullDiskOutputs),
                          [] (const auto& info) { return std::string (info.param.name); });

// A run killed outright (SIGKILL) leaves its staged file; the next run for that target removes it once the
// writer is proven gone, and never one of a process that still runs or a name it did not make.
TEST (LeftoversOfKilledRuns, AreRemovedByTheNextRunForTheTarget)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (0.5 * rate), rate), rate, 16);
    const auto out = scratch.file ("o.wav");

    // A process that has ended, so its id belongs to no one now.
    pid_t gone = 0;
    // posix_spawn wants an array of non-const char pointers ended by a null pointer, hence the
    // cast.
    char* const trueArguments[] = {const_cast<char*> ("/bin/true"), nullptr};
    // Returns 0 on success and an error number otherwise, not -1 with errno.
    ASSERT_EQ (posix_spawn (&gone, "/bin/true", nullptr, nullptr, trueArguments, environ), 0);
    // An ended child keeps its id until it is waited for, so without this the id would still count
    // as taken.
    ASSERT_EQ (waitpid (gone, nullptr, 0), gone);

    const auto start = stagedNameStart (out);
    const auto token = juce::String (platform::processStartToken());
    ASSERT_TRUE (token.isNotEmpty());
    // The part of this process's token before the first dash. Reusing it makes the names below
    // look as if they came from the current boot.
    const auto boot = token.upToFirstOccurrenceOf ("-", false, false);
    const auto deadRun = scratch.file (start + juce::String (gone) + "-" + boot + "-1f2e-0badcafe");
    // The parent's id is certainly alive, but the start part after the boot is a made-up 1, so the
    // id alone must not be enough to keep the file.
    const auto reusedId = scratch.file (start + juce::String ((int) getppid()) + "-" + boot + "-1-00c0ffee");
    // This test's own id with its full, true token: the writer is alive for as long as the test
    // runs.
    const auto running = scratch.file (start + juce::String ((int) getpid()) + "-" + token + "-12345678");
    // Has the same ended id as deadRun and differs just in the boot part, so that part alone must
    // save it.
    const auto otherBoot = scratch.file (start + juce::String (gone) + "-0000beef-1f2e-0badcafe");
    const auto notOurs = scratch.file (start + "notes");
    for (const auto& file : {deadRun, reusedId, running, otherBoot, notOurs})
        ASSERT_TRUE (file.replaceWithText ("left behind"));

    const auto result = runCli ({"render", path (in), path (out)});

    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_FALSE (deadRun.exists()) << "the file of a run that ended";
    EXPECT_FALSE (reusedId.exists()) << "the file of a run whose id another process has now";
    EXPECT_TRUE (running.exists()) << "the file of a process that runs";
    EXPECT_TRUE (otherBoot.exists()) << "a file from another boot, maybe another machine's";
    EXPECT_TRUE (notOurs.exists()) << "a name no run makes";
}

// A name that fits a folder entry (255 bytes) fits with its temporary name too, for every output.
TEST (LongOutputNames, UpTo255BytesAreWritten)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, (int) (0.5 * rate), rate), rate, 16);
    for (const int bytes : {233, 250, 255})
    {
        // The extension takes 4 bytes, so 255 gives 251 letters and ".wav". The letters are ASCII,
        // one byte each.
        const auto out = scratch.file (juce::String::repeatedString ("o", bytes - 4) + ".wav");
        const auto plot = scratch.file (juce::String::repeatedString ("p", bytes - 4) + ".png");
        const auto state = scratch.file (juce::String::repeatedString ("s", bytes));
        const auto result =
            runCli ({"render", path (in), path (out), "--plot", path (plot), "--save-state", path (state)});
        ASSERT_EQ (result.exitCode, 0) << bytes << " bytes: " << result.err;
        EXPECT_TRUE (out.existsAsFile() && plot.existsAsFile() && state.existsAsFile()) << bytes;
    }
    // 3 lengths times 3 outputs, plus in.wav, make 10; a staged file left behind would raise the
    // count.
    EXPECT_EQ (scratch.listFiles().size(), 10) << "three of each length and IN, and nothing else";

    // Two long names that differ only at the end stage under different names.
    const auto a = scratch.file (juce::String::repeatedString ("x", 250) + "a.wav");
    // 250 letters and "b.wav" make 255 bytes, the longest name allowed, and the first difference
    // from the other name is at byte 251. Simply cutting the names short to make room would give
    // both the same start.
    const auto b = scratch.file (juce::String::repeatedString ("x", 250) + "b.wav");
    EXPECT_NE (stagedNameStart (a), stagedNameStart (b));
    for (const auto& file : {a, b})
        EXPECT_LE (makeStagedName (file).getNumBytesAsUTF8(), 255u);
}

TEST (WindowsDeviceNames, AreKnownWithAnyExtensionAndCase)
{
    struct Case
    {
        const char* name;
        bool device;
    };
    // The pairs mark the edges: COM1 and com9 count but COM0 and COM10 do not, LPT needs its
    // digit, and a longer word that merely begins like a device, such as nullify or console, is an
    // ordinary name. The space in "NUL .txt" does not hide the device.
    const Case cases[] = {
        {"NUL", true},      {"nul.state", true}, {"CON", true},         {"con.png", true},    {"Aux.wav", true},
        {"PRN", true},      {"COM1", true},      {"com9.tar.gz", true}, {"LPT5.wav", true},   {"conin$", true},
        {"NUL .txt", true}, {"COM0", false},     {"COM10", false},      {"LPT", false},       {"nullify.wav", false},
        {"console", false}, {"o.wav", false},    {"CONOUT$.x", true},   {"auxiliary", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isWindowsDeviceName (c.name), c.device) << '"' << c.name << '"';
}

} // namespace
} // namespace aurvel::cli::test
