/*
 * Tests the helpers that turn a fetched body into usable bytes. They detect and inflate gzip or
 * zlib streams, cap the inflated size, strip NUL bytes and recode JPEG images at a given quality.
 * Test streams are built here with zlib, and test images come from MakeTestJpeg. Failures come
 * back either as TResult error kinds with fixed message texts or, for JPEG, as false plus the
 * library's message.
 */
#include "engine/fetch_body.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "engine/fetch_messages.h"

#include "jpeg_maker.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// windowBits 15 + 16 gives a gzip stream, 15 a zlib one.
QByteArray Compress(const QByteArray& data, int windowBits)
{
    // A one-shot deflate. The output buffer is sized by deflateBound plus a margin, so a single
    // Z_FINISH call finishes, and the buffer is then cut to total_out.
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size())) + 32), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

TEST(FetchBodyTest, InflatesGzipAndZlib)
{
    const QByteArray text = QByteArray("<html>") + QByteArray(5000, 'x') + "</html>";
    // The same text goes out as a gzip stream and as a zlib stream. InflateBody accepts both,
    // while LooksGzipped is true only for the gzip one.
    const QByteArray gzip = Compress(text, 15 + 16);
    EXPECT_TRUE(LooksGzipped(gzip));
    for (const QByteArray& stream : {gzip, Compress(text, 15)}) {
        const TResult<QByteArray, TFetchError> inflated = InflateBody(stream);
        ASSERT_TRUE(inflated.Ok()) << inflated.ErrorText().toStdString();
        EXPECT_EQ(inflated.Value(), text);
    }
    EXPECT_FALSE(LooksGzipped(text));
}

TEST(FetchBodyTest, BrokenStreamsFailWithText)
{
    const QByteArray gzip = Compress(QByteArray(4000, 'a'), 15 + 16);
    // A stream cut halfway and a few leading bytes followed by text both fail as Incomplete, with
    // the bad-gzip text as the message prefix.
    const QByteArray broken[] = {gzip.left(gzip.size() / 2), QByteArray("\x1f\x8b\x08garbage!")};
    for (const QByteArray& data : broken) {
        const TResult<QByteArray, TFetchError> inflated = InflateBody(data);
        ASSERT_FALSE(inflated.Ok());
        EXPECT_EQ(inflated.ErrorKind(), TFetchError::Incomplete);
        EXPECT_TRUE(inflated.ErrorText().startsWith(QString::fromUtf16(kBadGzipText)))
            << inflated.ErrorText().toStdString();
    }
}

TEST(FetchBodyTest, InflatedSizeIsBounded)
{
    // A small stream that inflates past the bound, built in pieces to keep the test light.
    z_stream stream{};
    // Level 9 with memLevel 9 packs runs of zeros very tightly, so the stream stays small while
    // inflating past the cap.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray bomb;
    char chunk[64 * 1024];
    // Enough one-megabyte blocks to pass kMaxInflatedBytes by at most one block. For example, a
    // cap of 8 MiB gives 8 + 1 = 9 blocks, or 9 MiB.
    const qsizetype pieces = kMaxInflatedBytes / zeros.size() + 1;
    for (qsizetype i = 0; i < pieces; ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(zeros.size());
        // Only the last block finishes the stream; the earlier ones leave zlib free to hold output
        // back.
        const int flush = i + 1 == pieces ? Z_FINISH : Z_NO_FLUSH;
        // deflate is called again as long as it fills the whole 64 KiB chunk, so no pending output
        // is left inside zlib.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof(chunk);
            deflate(&stream, flush);
            bomb.append(chunk, qsizetype(sizeof(chunk) - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);

    const TResult<QByteArray, TFetchError> inflated = InflateBody(bomb);
    ASSERT_FALSE(inflated.Ok());
    EXPECT_EQ(inflated.ErrorKind(), TFetchError::TooLarge);
    // The text must equal the size message exactly, with no prefix as in the broken-stream case.
    EXPECT_EQ(inflated.ErrorText(), QString::fromUtf16(kInflatedTooLargeText));
}

TEST(FetchBodyTest, NulBytesRemoved)
{
    // NUL bytes are removed wherever they are, and a body of NUL bytes only becomes empty.
    EXPECT_EQ(RemoveNulBytes(QByteArray("a\0b\0\0c", 6)), QByteArray("abc"));
    EXPECT_EQ(RemoveNulBytes(QByteArray("\0", 1)), QByteArray());
}

TEST(FetchBodyTest, JpegRecodedAtQuality)
{
    // A 160 by 120 image at quality 100. Recoded at 20 it must stay a JPEG, get smaller and keep
    // its dimensions.
    const QByteArray original = MakeTestJpeg(160, 120, 100);
    ASSERT_TRUE(LooksJpeg(original));
    QByteArray recoded;
    QString error;
    ASSERT_TRUE(RecodeJpeg(original, 20, recoded, error)) << error.toStdString();
    EXPECT_TRUE(LooksJpeg(recoded));
    EXPECT_LT(recoded.size(), original.size());
    EXPECT_EQ(JpegSize(recoded), (QPair<int, int>{160, 120}));
}

TEST(FetchBodyTest, BrokenJpegFailsWithLibraryMessage)
{
    // A valid image cut to its first 20 bytes, and a body whose remaining 100 bytes are filler.
    const QByteArray cut = MakeTestJpeg(64, 64, 90).left(20);
    const QByteArray notJpeg = QByteArray("\xFF\xD8") + QByteArray(100, 'z');
    for (const QByteArray& data : {cut, notJpeg}) {
        QByteArray recoded;
        QString error;
        // On failure, recoded stays empty and error holds a message.
        EXPECT_FALSE(RecodeJpeg(data, 50, recoded, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(recoded.isEmpty());
    }
}

} // namespace
