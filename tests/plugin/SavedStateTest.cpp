// Saving and restoring the parameter state on the processor itself, with
// blocks made by hand the way an edited project file would carry them.
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "LogText.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"

namespace
{
constexpr const char* volume = "/Morvantine/Volume";
constexpr const char* stretch = "/Morvantine/Stretch";
constexpr const char* fade = "/Morvantine/Fade";
constexpr const char* inputGain = "/Morvantine/Input_Gain";
constexpr const char* header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Writes the lowest byte first, which is the byte order of the length field that follows the
// magic.
void appendLittleEndian(juce::MemoryBlock& block, juce::uint32 value)
{
    const char bytes[4] = { char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                            char((value >> 24) & 0xff) };
    block.append(bytes, 4);
}

// JUCE's binary XML framing around a text; length defaults to the text's.
juce::MemoryBlock blockFor(const std::string& text, std::optional<juce::int64> length = std::nullopt)
{
    juce::MemoryBlock block;
    block.append("VC2!", 4);
    // The length is cast to uint32, so -20 arrives as a very large unsigned value, while 1 << 30
    // arrives as a length past the end of the block.
    appendLittleEndian(block, juce::uint32(length.value_or(juce::int64(text.size()))));
    block.append(text.data(), text.size());
    // The closing zero makes every block 9 bytes longer than its text: 4 for the magic, 4 for the
    // length and 1 for the zero.
    block.append("", 1);
    return block;
}

// The id and value go in unescaped, so tests can pass entity references or raw bytes straight into
// the document.
std::string param(const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// rootAttributes must begin with a space; the default marks the state as version 1.
std::string document(const std::string& children, const std::string& rootAttributes = " mvtStateVersion=\"1\"")
{
    return header + std::string("<Morvantine") + rootAttributes + ">" + children + "</Morvantine>";
}

// A count of 0 or less gives an empty string.
std::string repeated(const std::string& piece, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

// A folder of our own for the host log, removed with everything in it.
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }
    // getNonexistentChildFile picks a name not yet used under the system temp folder, so each
    // fixture starts with no old host log.
    juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("mvt-state-test", "");
};

class SavedStateTest : public ::testing::Test
{
protected:
    // TMPDIR is pointed at the temporary folder before the processor is made, and stateLines reads
    // the host log from under that folder; the old value is kept so TearDown can restore it.
    void SetUp() override
    {
        if (const char* old = std::getenv("TMPDIR"))
            previousTmpDir = old;
        ::setenv("TMPDIR", temporary.folder.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<MVTAudioProcessor>();
    }

    void TearDown() override
    {
        // The processor is destroyed before TMPDIR is changed back. Because temporary is the first
        // member, the folder is deleted only after that.
        processor.reset();
        if (previousTmpDir.has_value())
            ::setenv("TMPDIR", previousTmpDir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // The whole log is read on each call and only lines starting with "[STATE] " are kept; a log
    // file that does not exist loads as empty text and gives no lines.
    juce::StringArray stateLines() const
    {
        const auto log = temporary.folder.getChildFile("Thessalind_Morvantine").getChildFile("host.log");
        juce::StringArray lines;
        lines.addLines(log.loadFileAsString());
        juce::StringArray result;
        for (const auto& line : lines)
            if (line.startsWith("[STATE] "))
                result.add(line);
        return result;
    }

    // Restores the block and returns the one "[STATE] " line it wrote.
    juce::String restore(const juce::MemoryBlock& block) { return restore(block.getData(), int(block.getSize())); }

    // Comparing the count of state lines before and after a single setStateInformation call fails
    // any restore that logs no line or more than one. The newest line is returned, and the size is
    // passed on as given, including 0 or a negative value.
    juce::String restore(const void* data, int size)
    {
        const int before = stateLines().size();
        processor->setStateInformation(data, size);
        const auto lines = stateLines();
        EXPECT_EQ(lines.size(), before + 1) << "one [STATE] line per restore";
        return lines.isEmpty() ? juce::String() : lines[lines.size() - 1];
    }

    // For example, restoredLine(1, 120, 2) gives "[STATE] restored v1 state (120 bytes): 2 params
    // by ID", and a note is appended verbatim after it.
    static juce::String restoredLine(int version, size_t size, int applied, const juce::String& note = {})
    {
        return "[STATE] restored v" + juce::String(version) + " state (" + juce::String(int(size))
               + " bytes): " + juce::String(applied) + " params by ID" + note;
    }

    // getRawParameterValue holds the plain value, not the 0 to 1 one, so the expected values are
    // written in each parameter's own units.
    float valueOf(const juce::String& id) const { return processor->parameterState.getRawParameterValue(id)->load(); }

    // setValueNotifyingHost takes a normalised value, so the plain value is converted first.
    void set(const juce::String& id, float plain)
    {
        auto* parameter = processor->parameterState.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
    }

    // Only ranged parameters carry a paramID, so any other kind is skipped; keying by id means two
    // maps are equal only when every id and value match.
    std::map<juce::String, float> allValues() const
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
                values[ranged->paramID] = valueOf(ranged->paramID);
        return values;
    }

    // Moves every parameter off its default, so "unchanged" means something.
    void moveEveryParameter()
    {
        // A default of 0.3 goes to 1, and a default of 0.5 or 1 goes to 0, so each normalised
        // value ends up at a range end that differs from its default.
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost(parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
    }

    TemporaryFolder temporary;
    std::optional<std::string> previousTmpDir;
    std::unique_ptr<MVTAudioProcessor> processor;
};

// The save must frame the XML as magic, a little-endian length equal to size minus 9, and a
// closing zero. The text between byte 8 and that zero must hold a Morvantine root whose only
// attribute is the version, with one PARAM per ranged parameter in getParameters order, each
// carrying the live value.
TEST_F(SavedStateTest, SavedBlockIsBinaryXmlWithVersionAndEveryParameterInOrder)
{
    set(volume, 0.5f);
    set(ParameterIds::tapeStop, 1.0f);
    // A save must not add a log line, so the count is taken here, before getStateInformation.
    const int linesBefore = stateLines().size();

    juce::MemoryBlock block;
    processor->getStateInformation(block);

    ASSERT_GT(block.getSize(), 9u);
    const auto* bytes = static_cast<const char*>(block.getData());
    EXPECT_EQ(std::string(bytes, 4), "VC2!");
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), juce::uint32(block.getSize() - 9));
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const auto xml = juce::parseXML(juce::String::fromUTF8(bytes + 8, int(block.getSize() - 9)));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Morvantine");
    ASSERT_EQ(xml->getNumAttributes(), 1);
    EXPECT_EQ(xml->getAttributeName(0), "mvtStateVersion");
    EXPECT_EQ(xml->getAttributeValue(0), "1");

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ(child->getTagName(), "PARAM");
        const auto id = child->getStringAttribute("id");
        ids.add(id);
        EXPECT_FLOAT_EQ(float(child->getDoubleAttribute("value")), valueOf(id)) << id;
    }
    juce::StringArray expected;
    for (auto* parameter : processor->getParameters())
        expected.add(dynamic_cast<juce::RangedAudioParameter*>(parameter)->paramID);
    EXPECT_EQ(ids, expected);
    // This pins the count of 30 as well as the order, the same 30 that the next test expects
    // restoredLine to report.
    EXPECT_EQ(ids.size(), 30);
    EXPECT_EQ(stateLines().size(), linesBefore) << "a save writes no log line";
}

// Every parameter is moved off its default and saved, then the block is restored into a fresh
// processor. All 30 count as applied and each value returns, except tapeStop and stretchOn, which
// come back as 0 although the save held tapeStop at 1.
TEST_F(SavedStateTest, OwnBlockRestoresEveryParameterExceptHeldControls)
{
    moveEveryParameter();
    const auto saved = allValues();
    ASSERT_EQ(saved.at(ParameterIds::tapeStop), 1.0f);
    juce::MemoryBlock block;
    processor->getStateInformation(block);

    // A new processor means any matching value can only have come from the block.
    processor = std::make_unique<MVTAudioProcessor>();
    EXPECT_EQ(restore(block), restoredLine(1, block.getSize(), 30));
    for (const auto& [id, value] : saved)
    {
        const bool momentary = id == ParameterIds::tapeStop || id == ParameterIds::stretchOn;
        EXPECT_EQ(valueOf(id), momentary ? 0.0f : value) << id;
    }
}

// Each case must be refused as a whole: the log line gives the block's size as an int and no
// parameter changes.
TEST_F(SavedStateTest, RefusedBlocksLeaveEveryParameterAndLogTheirSize)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    std::vector<Case> cases;
    const auto fine = document(param(volume, "0.1"));
    // copyFrom overwrites only the first four bytes, so the magic is the one thing that differs
    // from a good block.
    auto withMagic = [&](const char* magic)
    {
        auto block = blockFor(fine);
        block.copyFrom(magic, 0, 4);
        return block;
    };
    cases.push_back({ "empty", {} });
    // A length of 1 covers only the appended zero, so this 9-byte block has an empty text.
    cases.push_back({ "nothing but the header and a 0", blockFor("", 1) });
    {
        auto truncated = blockFor(fine);
        // Keeping 8 bytes leaves the magic and the length field but no text.
        truncated.setSize(8);
        cases.push_back({ "8 bytes of a good block", truncated });
    }
    cases.push_back({ "other magic", withMagic("VC1!") });
    cases.push_back({ "magic in the wrong byte order", withMagic("!2CV") });
    cases.push_back({ "length 0", blockFor(fine, 0) });
    // This length is refused, whereas the positive but oversized 1 << 30 in
    // LengthFieldDecidesHowMuchTextIsRead is read up to the block's end.
    cases.push_back({ "negative length", blockFor(fine, -20) });
    cases.push_back({ "text is not XML", blockFor("Morvantine: volume 0.1") });
    cases.push_back({ "unclosed attribute", blockFor(header + std::string("<Morvantine a=\"1>")) });
    cases.push_back({ "text starts with a 0", blockFor(std::string("\0", 1) + fine) });
    cases.push_back({ "another root", blockFor(header + std::string("<Other>") + param(volume, "0.1") + "</Other>") });
    cases.push_back({ "root with a longer name", blockFor("<MorvantineX>" + param(volume, "0.1") + "</MorvantineX>") });
    // A self-referencing entity sends JUCE's parser into endless recursion.
    cases.push_back({ "document type with entities",
                      blockFor("<!DOCTYPE Morvantine [<!ENTITY e \"x&e;\">]><Morvantine a=\"&e;\"/>") });
    // Text after a processing instruction sends it back over the instruction for ever.
    cases.push_back({ "processing instruction inside an element",
                      blockFor(document("<?pi?>text" + param(volume, "0.1"))) });
    // 20000 elements that are opened and never closed.
    cases.push_back({ "nested far too deep", blockFor("<Morvantine>" + repeated("<a>", 20000)) });
    // 200000 PARAM elements, far above the element limit checked in
    // ElementLimitSitsAboveAnyRealDocument.
    cases.push_back({ "huge", blockFor(document(repeated(param(volume, "0.1"), 200000))) });
    // The parser's reading of "&#x..." steps over the text's terminating 0.
    cases.push_back({ "ends inside a character reference", blockFor("<Morvantine a=\"&#x4") });
    cases.push_back({ "ends inside a character reference in text", blockFor("<Morvantine>&#X") });

    // Parameters are moved off their defaults first, so a refused block that reset anything to its
    // default would show up here.
    moveEveryParameter();
    const auto before = allValues();
    for (const auto& c : cases)
    {
        EXPECT_EQ(restore(c.block), "[STATE] ignored: not a Morvantine state (" + juce::String(int(c.block.getSize()))
                                        + " bytes)")
            << c.name;
        EXPECT_EQ(allValues(), before) << c.name;
    }

    // A null pointer with size 0, and a good block passed with size -1, are both refused; the
    // logged size is the int exactly as passed.
    EXPECT_EQ(restore(nullptr, 0), "[STATE] ignored: not a Morvantine state (0 bytes)");
    const auto good = blockFor(fine);
    EXPECT_EQ(restore(good.getData(), -1), "[STATE] ignored: not a Morvantine state (-1 bytes)");
    EXPECT_EQ(allValues(), before);
}

TEST_F(SavedStateTest, MalformedUtf8NeverCarriesTheParserPastTheText)
{
    // Lead bytes whose continuation bytes are missing: JUCE's parser steps
    // over them by the lead byte alone, past the text's terminating 0.
    const auto run = blockFor(document("<PARAM " + std::string(100, '\xff') + " id=\"" + volume + "\" value=\"0.\x01"));
    EXPECT_EQ(restore(run), "[STATE] ignored: not a Morvantine state (" + juce::String(int(run.getSize())) + " bytes)");
    const auto atEnd = blockFor(header + std::string("<Morvantine a=\"\xf0\x9f"));
    EXPECT_EQ(restore(atEnd),
              "[STATE] ignored: not a Morvantine state (" + juce::String(int(atEnd.getSize())) + " bytes)");

    // Inside an attribute nobody uses, it costs nothing else.
    const auto inValue = blockFor(document("<Other a=\"\xff\xfe\xe9\"/>" + param(volume, "0.5")));
    // The <Other> element with bad bytes is only named in the drop list, and the Volume PARAM
    // after it is still applied, so the count is 1.
    EXPECT_EQ(restore(inValue), restoredLine(1, inValue.getSize(), 1, "; dropped: <Other>"));
    EXPECT_FLOAT_EQ(valueOf(volume), 0.5f);
}

// Only the root's name ignores letter case; the version attribute is still spelled exactly and
// read as 1.
TEST_F(SavedStateTest, RootTagIsMatchedIgnoringLetterCase)
{
    const auto block = blockFor(header + std::string("<MORVANTINE mvtStateVersion=\"1\">") + param(volume, "0.5")
                                + "</MORVANTINE>");
    EXPECT_EQ(restore(block), restoredLine(1, block.getSize(), 1));
    EXPECT_FLOAT_EQ(valueOf(volume), 0.5f);
}

// Unused root attributes are listed first as "@name", then unused children in document order.
// MvtStateVersion is dropped because attribute names are case-sensitive, and a PARAM with ID is
// logged like one with no id, as "PARAM " with an empty name. "nan", "-Inf" and "1e999" read as
// non-finite and are dropped, loose text shows as "<>", and only the lowercase param is applied,
// so the count is 1.
TEST_F(SavedStateTest, DropListNamesUnusedItemsInDocumentOrder)
{
    const auto block = blockFor(document(param("/Morvantine/Nope", "1")            // no such parameter
                                             + "<PARAM value=\"1\"/>"               // no id
                                             + "<PARAM ID=\"" + volume + "\" value=\"1\"/>" // id is case-sensitive
                                             + "<Other a=\"1\"/>"                   // not a PARAM
                                             + "<PARAM id=\"" + fade + "\"/>"       // no value
                                             + param(fade, "nan") + param(stretch, "-Inf") + param(inputGain, "1e999")
                                             + "<param id=\"" + std::string(volume) + "\" value=\"0.25\"/>"
                                             + "loose text",
                                         " extra=\"x\" mvtStateVersion=\"1\" MvtStateVersion=\"2\""));
    const auto fadeBefore = valueOf(fade);
    const auto stretchBefore = valueOf(stretch);

    EXPECT_EQ(restore(block), restoredLine(1, block.getSize(), 1,
                                           "; dropped: @extra, @MvtStateVersion, PARAM /Morvantine/Nope, PARAM , "
                                           "PARAM , <Other>, PARAM /Morvantine/Fade, "
                                           "PARAM /Morvantine/Fade (non-finite), PARAM /Morvantine/Stretch (non-finite), "
                                           "PARAM /Morvantine/Input_Gain (non-finite), <>"));
    EXPECT_FLOAT_EQ(valueOf(volume), 0.25f) << "the tag PARAM is matched ignoring case";
    // Fade and Stretch were given only unusable values, so each must keep the value it had before
    // the restore.
    EXPECT_EQ(valueOf(fade), fadeBefore);
    EXPECT_EQ(valueOf(stretch), stretchBefore);
}

TEST_F(SavedStateTest, DroppedTextCannotForgeLogLinesOrTerminalCodes)
{
    struct Case
    {
        const char* id; // as the document holds it
        const char* logged;
    };
    const Case cases[] = {
        // A line break, a carriage return, an escape sequence, C1's CSI and a backslash.
        { "x&#10;[LOAD] Morvantine 9.9.9: FORGED LINE&#13;\x1b[31m\xc2\x9b" "2J\\",
          "x\\n[LOAD] Morvantine 9.9.9: FORGED LINE\\r\\x1b[31m\\x9b2J\\\\" },
        // Unicode's line and paragraph separators.
        { "a\xe2\x80\xa8[LOAD] b\xe2\x80\xa9" "c", "a\\u2028[LOAD] b\\u2029c" },
        // Bidirectional controls: embeddings and overrides, isolates, marks.
        { "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae" "gnp.exe",
          "\\u202a\\u202b\\u202c\\u202d\\u202egnp.exe" },
        { "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9|\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c",
          "\\u2066\\u2067\\u2068\\u2069|\\u200e\\u200f\\u061c" },
        // Other letters and signs stay as they are.
        { "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\x9b", "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\x9b" },
    };
    // No id here names a parameter, so nothing is applied and the id shows in the drop list in
    // escaped form; the expected text is compared after decoding it as UTF-8.
    for (const auto& c : cases)
    {
        const auto block = blockFor(document(param(c.id, "1")));
        EXPECT_EQ(restore(block),
                  restoredLine(1, block.getSize(), 0, "; dropped: PARAM " + juce::String::fromUTF8(c.logged)))
            << c.logged;
    }

    // Beyond matching each line, the whole log file is scanned: none of the raw characters the
    // cases escape may appear anywhere, and "FORGED" may appear only inside a restored line, never
    // on a line of its own.
    const auto log = temporary.folder.getChildFile("Thessalind_Morvantine/host.log").loadFileAsString();
    for (const juce::juce_wchar forbidden : { 0x1b, 0x9b, 0x2028, 0x2029, 0x202e, 0x2066, 0x200f, 0x061c })
        EXPECT_FALSE(log.containsChar(forbidden)) << std::hex << forbidden;
    for (const auto& line : juce::StringArray::fromLines(log))
        EXPECT_FALSE(line.contains("FORGED") && ! line.startsWith("[STATE] restored")) << line;
}

// Bytes that are not UTF-8 (JUCE keeps them as they came) are shown one by one.
TEST(LogText, MalformedUtf8IsEscapedByteByByte)
{
    struct Case
    {
        const char* bytes;
        const char* shown;
    };
    const Case cases[] = {
        { "a\xff" "b", "a\\xffb" },                            // never a UTF-8 byte
        { "\x80\xbf", "\\x80\\xbf" },                       // continuation bytes alone
        { "\xc0\xaf", "\\xc0\\xaf" },                       // an overlong "/"
        { "\xed\xa0\x80", "\\xed\\xa0\\x80" },           // a surrogate
        { "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80" }, // past U+10FFFF
        { "x\xe2\x80", "x\\xe2\\x80" },                     // cut short at the end
        { "\xe2\x80" "A\xe2\x80\xa8", "\\xe2\\x80" "A\\u2028" }, // cut short, then a separator
    };
    for (const auto& c : cases)
        EXPECT_EQ(visibleControls(juce::String(juce::CharPointer_UTF8(c.bytes))), juce::String::fromUTF8(c.shown))
            << c.shown;
}

TEST_F(SavedStateTest, MomentaryControlsAreNeverRestoredHeld)
{
    // Both momentary controls are set to 1 here; both count as applied, yet both end at 0.
    const auto block = blockFor(document(param(ParameterIds::tapeStop, "1") + param(ParameterIds::stretchOn, "1")));
    EXPECT_EQ(restore(block), restoredLine(1, block.getSize(), 2));
    EXPECT_EQ(valueOf(ParameterIds::tapeStop), 0.0f);
    EXPECT_EQ(valueOf(ParameterIds::stretchOn), 0.0f);

    // Held now and absent from the document: left as they are.
    set(ParameterIds::tapeStop, 1.0f);
    set(ParameterIds::stretchOn, 1.0f);
    // Only controls the document names are released; these two are held but absent, so they stay
    // at 1.
    const auto other = blockFor(document(param(volume, "0.5")));
    EXPECT_EQ(restore(other), restoredLine(1, other.getSize(), 1));
    EXPECT_EQ(valueOf(ParameterIds::tapeStop), 1.0f);
    EXPECT_EQ(valueOf(ParameterIds::stretchOn), 1.0f);
}

// Each value is read as its leading number and then clamped into range: "2" gives Volume 1, "0"
// gives Stretch 0.25 and "1e2" gives Input_Gain 24. Text with no number reads as 0 before
// clamping, so "fast" gives Stretch 0.25, and every case still counts as applied.
TEST_F(SavedStateTest, ValuesAreReadAsLeadingNumbersAndClampedIntoRange)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    const Case cases[] = {
        { volume, "2", 1.0f },          { stretch, "0", 0.25f },        { volume, "loud", 0.0f },
        { stretch, "fast", 0.25f },     { volume, "-3", 0.0f },         { stretch, " 3.5x", 3.5f },
        { volume, "+.5", 0.5f },        { volume, "5e-1", 0.5f },       { inputGain, "1e2", 24.0f },
        { inputGain, "-1e300", -24.0f }, { inputGain, "1e-999", 0.0f }, { stretch, "1.5.7", 1.5f },
        { stretch, "2e", 2.0f },        { volume, "0x10", 0.0f },
    };
    for (const auto& c : cases)
    {
        set(c.id, 0.7f);
        const auto block = blockFor(document(param(c.id, c.text)));
        EXPECT_EQ(restore(block), restoredLine(1, block.getSize(), 1)) << c.id << " " << c.text;
        EXPECT_FLOAT_EQ(valueOf(c.id), c.expected) << c.id << " " << c.text;
    }
}

// Only the two named parameters change; every other value stays where moveEveryParameter put it,
// and Fade takes 100 as given.
TEST_F(SavedStateTest, PartialDocumentLeavesTheOtherParametersAsTheyWere)
{
    moveEveryParameter();
    auto expected = allValues();
    expected[volume] = 0.5f;
    expected[fade] = 100.0f;

    const auto block = blockFor(document(param(volume, "0.5") + param(fade, "100")));
    EXPECT_EQ(restore(block), restoredLine(1, block.getSize(), 2));
    EXPECT_EQ(allValues(), expected);
}

// Each PARAM is applied in document order, so a repeated id counts each time and its last value
// stays: 0.2 and then 0.6 leave Volume at 0.6 with a count of 3.
TEST_F(SavedStateTest, DuplicateIdsBothCountAndTheLaterWins)
{
    const auto block = blockFor(document(param(volume, "0.2") + param(stretch, "2") + param(volume, "0.6")));
    EXPECT_EQ(restore(block), restoredLine(1, block.getSize(), 3));
    EXPECT_FLOAT_EQ(valueOf(volume), 0.6f);
    EXPECT_FLOAT_EQ(valueOf(stretch), 2.0f);
}

// mvtStateVersion is read with leadingInteger, so "next" or a missing attribute gives 0. The
// restore applies the parameters the same way whatever the version, and the version only shows in
// the log line.
TEST_F(SavedStateTest, VersionIsReportedAndRestoresTheSameWay)
{
    struct Case
    {
        const char* rootAttributes;
        int version;
    };
    const Case cases[] = {
        { " mvtStateVersion=\"2\"", 2 },
        { " mvtStateVersion=\"next\"", 0 },
        { "", 0 },
    };
    for (const auto& c : cases)
    {
        set(volume, 0.9f);
        const auto block = blockFor(document(param(volume, "0.3"), c.rootAttributes));
        EXPECT_EQ(restore(block), restoredLine(c.version, block.getSize(), 1)) << c.rootAttributes;
        EXPECT_FLOAT_EQ(valueOf(volume), 0.3f) << c.rootAttributes;
    }
}

TEST_F(SavedStateTest, LengthFieldDecidesHowMuchTextIsRead)
{
    const auto text = document(param(volume, "0.3"));

    // Longer than the block: the rest of the block is the text.
    const auto longer = blockFor(text, 1 << 30);
    // A length of 1 << 30 is larger than the block, so the text runs to the block's end and the
    // one PARAM is applied.
    EXPECT_EQ(restore(longer), restoredLine(1, longer.getSize(), 1));
    EXPECT_FLOAT_EQ(valueOf(volume), 0.3f);

    // Shorter than what follows: the bytes after the first L are not read.
    const auto trailing = blockFor(text + param(volume, "0.9") + "</Morvantine>", juce::int64(text.size()));
    // The second PARAM lies past the stated length, so the count stays 1 and Volume stays 0.3
    // rather than 0.9.
    EXPECT_EQ(restore(trailing), restoredLine(1, trailing.getSize(), 1));
    EXPECT_FLOAT_EQ(valueOf(volume), 0.3f);
}

// The limit counts every element including the root: 1 + 1023 is accepted, while 1 + 1024 is
// refused and leaves Volume at the 0.4 from the accepted block.
TEST_F(SavedStateTest, ElementLimitSitsAboveAnyRealDocument)
{
    // The root and 1023 PARAM elements are accepted; one more is refused.
    const auto atLimit = blockFor(document(repeated(param(volume, "0.4"), 1023)));
    EXPECT_EQ(restore(atLimit), restoredLine(1, atLimit.getSize(), 1023));
    EXPECT_FLOAT_EQ(valueOf(volume), 0.4f);

    const auto overLimit = blockFor(document(repeated(param(volume, "0.6"), 1024)));
    EXPECT_EQ(restore(overLimit),
              "[STATE] ignored: not a Morvantine state (" + juce::String(int(overLimit.getSize())) + " bytes)");
    EXPECT_FLOAT_EQ(valueOf(volume), 0.4f);

    // Nesting inside an element that is used does not matter below the limit.
    const auto nested = blockFor(
        document("<PARAM id=\"" + std::string(volume) + "\" value=\"0.7\">" + repeated("<x>", 50) + repeated("</x>", 50)
                 + "</PARAM>"));
    // The root, the PARAM and 50 x elements make 52 in all; the PARAM is applied once and its
    // children add nothing to the drop list.
    EXPECT_EQ(restore(nested), restoredLine(1, nested.getSize(), 1));
    EXPECT_FLOAT_EQ(valueOf(volume), 0.7f);
}

// One prepared block runs first so the bindings are in place; zoneOf reads the value each
// binding's zone pointer holds and fails the test on an unknown id.
TEST_F(SavedStateTest, AudioThreadPicksUpRestoredValuesAtTheNextBlock)
{
    processor->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    processor->processBlock(buffer, midi);

    auto zoneOf = [&](const juce::String& id) -> float
    {
        for (const auto& binding : processor->parameterBindings)
            if (binding.paramId == id)
                return *binding.zone;
        ADD_FAILURE() << "no binding for " << id;
        return 0.0f;
    };
    const float volumeBefore = zoneOf(volume);
    // Volume must start away from 0.2, so that seeing 0.2 later proves a change.
    ASSERT_NE(volumeBefore, 0.2f);

    const auto block = blockFor(document(param(volume, "0.2") + param(stretch, "2")));
    restore(block);
    // A restore changes only the parameter state; the core's slots take the new values at the next
    // processBlock, which the two checks below confirm.
    EXPECT_EQ(zoneOf(volume), volumeBefore) << "the core's slots change only inside a block";

    buffer.clear();
    processor->processBlock(buffer, midi);
    EXPECT_FLOAT_EQ(zoneOf(volume), 0.2f);
    EXPECT_FLOAT_EQ(zoneOf(stretch), 2.0f);
}
} // namespace
