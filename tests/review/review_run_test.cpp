// A whole review run over a real folder, driven through the headless
// windows: Start, Change, Next NIL_ up to "All files checked!", with every
// file on disk checked byte for byte after each step.

#include "review_fixture.h"

#include <map>

namespace {

using namespace review_testing;
using testing_support::ListFolder;
using testing_support::PathExists;

// Lines and the bytes that end each of them in the file as written by
// the cross-check (or by hand): the last one may end in nothing.
std::string Join(const std::vector<std::string>& lines, const std::vector<std::string>& ends)
{
    std::string bytes;
    for (size_t i = 0; i < lines.size(); ++i)
        bytes += lines[i] + ends[i % ends.size()];
    return bytes;
}

std::string AllHighBytes()
{
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.push_back(char(b));
    return bytes;
}

class WholeRun : public ReviewRun {
protected:
    // Every file of the folder and of `missed`, with its bytes.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& name : ListFolder(folder.path()))
            if (name != "missed")
                files[name] = Bytes(name);
        for (const std::string& name : ListFolder(folder / "missed"))
            files["missed/" + name] = Bytes("missed/" + name);
        return files;
    }
};

TEST_F(WholeRun, StartChangeAndNextNilUpToCompletion)
{
    using namespace std::string_literals;
    const std::string r1 = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
    const std::string r2 = Qso("05", "0810", "Q1AA", "q3cc/p", "nil_", "002", "020");
    const std::string r3 = Qso("06", "0100", "Q3CC/P", "Q1AA", "NIL_", "030", "003");

    // q1aa.cbr: scanned first; later the log shown for q3cc_p.cbr's record.
    std::vector<std::string> q1aa{
        "START-OF-LOG: 3.0",
        "CALLSIGN: Q1AA   ",
        "NAME: \xA3ukasz \xA5\xB9\t\x8C\x9C\xAF\xBF",
        Qso("05", "0650", "Q1AA", "Q5EE", "_OK_"),
        r1,
        r2,
        Qso("06", "0101", "Q1AA", "Q1AD", "????", "003", "030"),
        "SOAPBOX: NUL\0here"s + " and \x01\x7F",
        "END-OF-LOG:",
    };
    // q2bb.log: mixed line ends, every high byte, no final line break.
    std::vector<std::string> q2bb{
        "START-OF-LOG: 3.0",
        "CALLSIGN: Q2BB",
        "SOAPBOX: " + AllHighBytes(),
        Qso("05", "0700", "Q2BB", "Q1AA", "_OK_", "010", "001"),
        Qso("05", "0704", "Q2BB", "Q7GG", "????", "011", "002") + "  \t ",
        Qso("05", "0705", "Q2BB", "Q1AB", "????", "012", "003"),
        "ADDRESS: line\nwith an LF inside  ",
        "END-OF-LOG:",
    };
    std::vector<std::string> q3cc{
        "START-OF-LOG: 3.0",
        "CALLSIGN: Q3CC/P",
        Qso("05", "0800", "Q3CC/P", "Q1AC", "????", "019", "008"),
        Qso("05", "0815", "Q3CC/P", "Q1AC", "????", "020", "009"),
        r3,
        "END-OF-LOG:",
        "",
    };
    folder.Write("notes.txt", "QSO: not a log ###  NIL_\r\n");
    folder.Write("q1aa.cbr", Join(q1aa, {"\r\n"}));
    folder.Write("q2bb.log", Join({q2bb.begin(), q2bb.end() - 1}, {"\r\n", "\r", "\r\n"}) + q2bb.back());
    folder.Write("q3cc_p.cbr", Join(q3cc, {"\r\n"}) + "\x1A" + "QSO: after Ctrl-Z ###  NIL_\r\n");
    folder.Write("missed/q1ab.err", "Q2BB\r\nq9zz\r\nq2bb\r\n");
    folder.Write("missed/q1ac.err", "q3cc_p\r\n");
    folder.Write("missed/q1ad.err", "Q3CC_P\r\nQ1AA\r\n");
    folder.Write("missed/q7gg.err", "Q2BB\r\n");
    ShowFolder();
    ASSERT_EQ(view.fileList.names, (std::vector<std::string>{"notes.txt", "q1aa.cbr", "q2bb.log", "q3cc_p.cbr"}));
    auto files = Snapshot();

    // Start: the first record, Q2BB's log shown at its first QSO after 0702.
    Start();
    EXPECT_EQ(view.progress.Maximum(), 4);
    EXPECT_EQ(view.progress.Position(), 1);
    EXPECT_EQ(TopLine(), r1);
    ASSERT_EQ(LogList(), q2bb);
    EXPECT_EQ(Selected(), 4);
    EXPECT_EQ(Snapshot(), files);

    // The operator finds the contact logged as Q1AB and keeps "CALL".
    Select(q2bb[5]);
    Change();
    q2bb[5] = Qso("05", "0705", "Q2BB", "Q1AB", "CALL", "012", "003");
    files["q2bb.log"] = CrLf(q2bb);
    files["missed/q1ab.err"] = "Q9ZZ\r\n";
    EXPECT_EQ(Snapshot(), files);
    EXPECT_EQ(LogList(), q2bb);

    // Next NIL_: the second record names the portable Q3CC/P.
    NextNil();
    EXPECT_EQ(TopLine(), Qso("05", "0810", "Q1AA", "Q3CC/P", "NIL_", "002", "020"));
    EXPECT_EQ(state.CorrLog, folder / "q3cc_p.cbr");
    ASSERT_EQ(LogList(), q3cc);
    EXPECT_EQ(Selected(), 3);
    Select(q3cc[2]);
    view.codeChoice.SetSelectedIndex(1); // _OK_
    Change();
    q3cc[2] = Qso("05", "0800", "Q3CC/P", "Q1AC", "_OK_", "019", "008");
    files["q3cc_p.cbr"] = CrLf(q3cc) + "\x1A" + "QSO: after Ctrl-Z ###  NIL_\r\n"; // the tail from the Ctrl-Z on kept
    files.erase("missed/q1ac.err");
    EXPECT_EQ(Snapshot(), files);

    // Next NIL_: q1aa.cbr runs out, q2bb.log holds no record, and
    // q3cc_p.cbr's own record names Q1AA, whose log is no longer scanned.
    NextNil();
    EXPECT_EQ(TopLine(), r3);
    EXPECT_EQ(state.CheckedLog.Path(), folder / "q3cc_p.cbr");
    EXPECT_EQ(view.progress.Position(), 3);
    ASSERT_EQ(LogList(), q1aa);
    EXPECT_EQ(Selected(), 7); // no QSO of day 06 after 0100: the second-to-last line
    Select(q1aa[6]);
    view.codeChoice.SetSelectedIndex(6); // PLOG
    Change();
    q1aa[6] = Qso("06", "0101", "Q1AA", "Q1AD", "PLOG", "003", "030");
    files["q1aa.cbr"] = CrLf(q1aa);
    files["missed/q1ad.err"] = "Q3CC_P\r\n"; // Q1AA is the station whose log it is
    EXPECT_EQ(Snapshot(), files);

    // The rest of q3cc_p.cbr holds no record: the run is complete, and the
    // files stay as the changes left them.
    NextNil();
    EXPECT_EQ(Shown(), (std::vector<testing_support::ShownMessage>{kAllFilesCheckedBox}));
    EXPECT_TRUE(view.topLine.IsEmpty());
    EXPECT_TRUE(LogList().empty());
    EXPECT_EQ(state.FileIndex, 0);
    EXPECT_EQ(view.progress.Position(), 0);
    EXPECT_FALSE(state.CheckedLog.IsOpen());
    EXPECT_EQ(Snapshot(), files);
    EXPECT_EQ(files["q2bb.log"].find(AllHighBytes()), std::string("START-OF-LOG: 3.0\r\nCALLSIGN: Q2BB\r\nSOAPBOX: ").size());
    EXPECT_FALSE(PathExists(folder / "q3cc.cbr"));
    EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"missed", "notes.txt", "q1aa.cbr", "q2bb.log", "q3cc_p.cbr"}));
    EXPECT_EQ(ListFolder(folder / "missed"), (std::vector<std::string>{"q1ab.err", "q1ad.err", "q7gg.err"}));
}

} // namespace
