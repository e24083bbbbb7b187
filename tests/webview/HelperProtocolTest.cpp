/*
 * Tests the helper's wire protocol and its process lifetime. encode turns a message from
 * makeMessage into one frame, and a Decoder takes bytes through append in any chunking and returns
 * whole messages from next until none is complete. A broken stream stops decoding for good, as
 * isBroken reports. The process test starts the helper on one end of a socket pair and sends
 * createView. It waits for ready and checks the version it reports, then closes the socket and
 * expects a clean exit.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

#include "HelperProtocol.h"
#include "LinuxWebViewBackend.h"
#include "Spawn.h"

using namespace webview_protocol;

TEST(HelperProtocol, DecodesFramesHoweverTheBytesArrive)
{
    // The field holds a zero byte, so its length of 8 is given explicitly; fields are byte
    // strings, not C strings.
    const std::string binary("\0\xff\x01 data", 8);
    // Ids at the uint32 extremes, empty fields and a 70000-byte field check that frames carry full
    // 32-bit values and long fields.
    const std::vector<Message> sent { makeMessage(MessageType::createView, 1, 0, { "morvantine://app/", "", "1" }),
                                      makeMessage(MessageType::resourceReply, 2, 7, { "text/html", binary }),
                                      makeMessage(MessageType::resourceReply, 0xffffffff, 0xfffffffe, {}),
                                      makeMessage(MessageType::pageEvent, 3, 0, { "", std::string(70000, 'x') }) };
    std::string stream;
    for (const auto& message : sent)
        stream += encode(message);

    // Each chunk size gets a fresh decoder, and next is drained after every append, because one
    // append may complete several frames or none.
    for (std::size_t chunk : { std::size_t(1), std::size_t(3), std::size_t(4096), stream.size() })
    {
        Decoder decoder;
        std::vector<Message> received;
        for (std::size_t at = 0; at < stream.size(); at += chunk)
        {
            decoder.append(stream.data() + at, std::min(chunk, stream.size() - at));
            while (auto message = decoder.next())
                received.push_back(*message);
        }
        EXPECT_FALSE(decoder.isBroken());
        ASSERT_EQ(received.size(), sent.size()) << "chunks of " << chunk;
        for (std::size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ(received[i].type, sent[i].type);
            EXPECT_EQ(received[i].view, sent[i].view);
            EXPECT_EQ(received[i].id, sent[i].id);
            EXPECT_EQ(received[i].fields, sent[i].fields);
        }
    }
}

TEST(HelperProtocol, ABrokenStreamStopsDecoding)
{
    const auto good = encode(makeMessage(MessageType::navigate, 1, 0, { "about:blank" }));

    auto fieldTooLong = good;
    fieldTooLong[17] = '\x7f'; // the field's length, past the end of the frame
    auto hugeFrame = std::string("\xff\xff\xff\x7f", 4) + good.substr(4);
    auto tooShort = std::string("\x02\0\0\0\x01\x02", 6);

    // Each bad frame is followed by a good one, and next must still return nothing: once broken,
    // the decoder does not recover.
    for (const auto& bad : { fieldTooLong, hugeFrame, tooShort })
    {
        Decoder decoder;
        decoder.append(bad.data(), bad.size());
        decoder.append(good.data(), good.size());
        EXPECT_FALSE(decoder.next().has_value());
        EXPECT_TRUE(decoder.isBroken());
    }
}

// The plug-in may die without a word: the helper must go with its socket.
TEST(HelperProcess, ExitsWhenThePlugInSideCloses)
{
    int fds[2];
    // SOCK_CLOEXEC keeps both ends from leaking into other children; the helper gets its end as
    // descriptor 3, and everything from 4 up is closed.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    SpawnSetup setup;
    setup.placeDescriptor(fds[1], 3);
    setup.closeFrom(4);
    const auto pid = setup.spawn(LinuxWebViewBackend::findHelperExecutable().getFullPathName().toStdString(),
                                 { "--socket", "3" });
    // Closing the parent's copy of the helper's end means a read of 0 on fds[0] can only mean the
    // helper has gone.
    close(fds[1]);
    ASSERT_GT(pid, 0);

    const auto init = encode(makeMessage(MessageType::createView, 5, 0, { "morvantine://app/", "", "1", "#101316" }));
    ASSERT_EQ(write(fds[0], init.data(), init.size()), static_cast<ssize_t>(init.size()));

    Decoder decoder;
    std::optional<Message> ready;
    // Reading continues until one whole message has been decoded, however the helper splits its
    // writes.
    while (! ready.has_value())
    {
        char chunk[4096];
        const auto got = read(fds[0], chunk, sizeof chunk);
        ASSERT_GT(got, 0) << "the helper ended before it was ready";
        decoder.append(chunk, static_cast<std::size_t>(got));
        ready = decoder.next();
    }
    EXPECT_EQ(ready->type, MessageType::ready);
    EXPECT_EQ(ready->view, 5u);
    // The first field must parse as a non-zero number, and the second must equal what the helper
    // prints for --version.
    EXPECT_GT(std::stoul(ready->field(0)), 0ul) << "a window to embed";
    juce::ChildProcess versionQuery;
    ASSERT_TRUE(versionQuery.start(LinuxWebViewBackend::findHelperExecutable().getFullPathName() + " --version"));
    EXPECT_EQ(juce::String(ready->field(1)), versionQuery.readAllProcessOutput().trim());

    close(fds[0]);
    bool exited = false;
    int status = 0;
    // The test polls for up to 3000 ms in 10 ms steps; a helper still running then is killed and
    // reaped so that it does not outlive the test.
    for (int waited = 0; waited < 3000 && ! exited; waited += 10)
    {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        if (! exited)
            usleep(10000);
    }
    EXPECT_TRUE(exited);
    if (exited)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    else
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}
