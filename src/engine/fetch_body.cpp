/*
 * Prepares answer bodies once they have arrived. It recognises compressed data and inflates it
 * under a memory bound, removes NUL bytes, and re-encodes JPEGs at a chosen quality. InflateBody
 * gives zlib the whole input and drains it in 64 KiB chunks, failing as Incomplete or TooLarge.
 * RecodeJpeg wraps RecodeJpegRaw, which feeds libjpeg's decoder into its encoder one scanline at a
 * time. Fatal library errors become a longjmp back to a single cleanup point.
 */
#include "engine/fetch_body.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <zlib.h>

#include "engine/fetch_messages.h"

namespace shopharvest {

bool LooksGzipped(const QByteArray& data)
{
    return data.size() > 2 && quint8(data[1]) == 0x8B && quint8(data[2]) == 0x08;
}

TResult<QByteArray, TFetchError> InflateBody(const QByteArray& data)
{
    z_stream stream{};
    // 15 window bits plus 32: zlib detects a gzip or a zlib header by itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        return Fail(TFetchError::Incomplete, QString::fromUtf16(kBadGzipText) +
                                                 QString::fromLatin1(stream.msg ? stream.msg : ""));
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray inflated;
    char chunk[64 * 1024];
    int status = Z_OK;
    // The loop ends only at Z_STREAM_END. Any input bytes after the end of the stream are ignored.
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        // When the input ends before the stream does, inflate can make no progress and returns
        // Z_BUF_ERROR, which is reported as a truncated stream.
        if (status != Z_OK && status != Z_STREAM_END) {
            const char* message =
                stream.msg ? stream.msg : (status == Z_BUF_ERROR ? "truncated stream" : "");
            const QString error = QString::fromUtf16(kBadGzipText) + QString::fromLatin1(message);
            inflateEnd(&stream);
            return Fail(TFetchError::Incomplete, error);
        }
        const qsizetype produced = qsizetype(sizeof(chunk) - stream.avail_out);
        // The bound is checked before appending, so the result never passes kMaxInflatedBytes. For
        // example, a buffer 10 KiB short of 256 MB that receives a full 64 KiB chunk fails here.
        if (inflated.size() + produced > kMaxInflatedBytes) {
            inflateEnd(&stream);
            return Fail(TFetchError::TooLarge, QString::fromUtf16(kInflatedTooLargeText));
        }
        inflated.append(chunk, produced);
    }
    // The zlib state is released on success as well as on each failure path above.
    inflateEnd(&stream);
    return inflated;
}

QByteArray RemoveNulBytes(const QByteArray& data)
{
    QByteArray out = data;
    out.removeIf([](char c) { return c == '\0'; });
    return out;
}

bool LooksJpeg(const QByteArray& data)
{
    // Only the first two bytes are checked, so a cut-off JPEG still passes here and fails later in
    // RecodeJpeg.
    return data.size() >= 2 && quint8(data[0]) == 0xFF && quint8(data[1]) == 0xD8;
}

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// RecodeJpegRaw. Nothing with a destructor lives in that function for the jump to skip.
struct TJpegErrorManager
{
    // The base must come first: JpegErrorExit casts info->err back to the whole struct to reach
    // the jump target and the message buffer.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<TJpegErrorManager*>(info->err);
    // The message is formatted before the jump, because nothing after longjmp in this function
    // runs.
    info->err->format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// This replaces libjpeg's output_message, so warnings are dropped instead of printed.
void JpegSilentMessage(j_common_ptr)
{}

// Streams the image scanline by scanline from the decoder to the encoder, so no whole
// bitmap is held whatever the size the file claims. On failure message holds the reason.
bool RecodeJpegRaw(const unsigned char* in, unsigned long inSize, int quality, unsigned char** out,
                   unsigned long* outSize, char* message)
{
    jpeg_decompress_struct decoder;
    jpeg_compress_struct encoder;
    // One error manager serves both sides, so one jump target catches either failure.
    TJpegErrorManager errors;
    // These are volatile because they change after setjmp and are read after a longjmp. A
    // non-volatile local would hold an indeterminate value there.
    unsigned char* volatile row = nullptr;
    volatile bool encoderMade = false;

    decoder.err = jpeg_std_error(&errors.base);
    encoder.err = &errors.base;
    errors.base.error_exit = JpegErrorExit;
    errors.base.output_message = JpegSilentMessage;
    errors.message[0] = '\0';

    // setjmp returns 0 on the direct call and nonzero when JpegErrorExit jumps back. Everything
    // below can end up in this branch.
    if (setjmp(errors.jump) != 0) {
        std::strcpy(message, errors.message);
        std::free(row);
        // The flag keeps an error during the decoder's setup from destroying an encoder that was
        // never created.
        if (encoderMade)
            jpeg_destroy_compress(&encoder);
        jpeg_destroy_decompress(&decoder);
        return false;
    }

    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, in, inSize);
    jpeg_read_header(&decoder, TRUE);
    jpeg_start_decompress(&decoder);

    jpeg_create_compress(&encoder);
    encoderMade = true;
    // jpeg_mem_dest allocates the output buffer through *out. RecodeJpeg frees it whether or not
    // the recode succeeds.
    jpeg_mem_dest(&encoder, out, outSize);
    encoder.image_width = decoder.output_width;
    encoder.image_height = decoder.output_height;
    encoder.input_components = decoder.output_components;
    // The encoder takes the decoder's output size, component count and colour space, so each
    // decoded row can be written unchanged.
    encoder.in_color_space = decoder.out_color_space;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    jpeg_start_compress(&encoder, TRUE);

    // One row holds width times components bytes; for example, an 800-pixel RGB image needs 2400
    // bytes.
    row = static_cast<unsigned char*>(
        std::malloc(size_t(decoder.output_width) * size_t(decoder.output_components)));
    if (!row) {
        std::strcpy(message, "out of memory");
        jpeg_destroy_compress(&encoder);
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&decoder, rows, 1);
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_finish_decompress(&decoder);
    std::free(row);
    row = nullptr;
    jpeg_destroy_compress(&encoder);
    jpeg_destroy_decompress(&decoder);
    return true;
}

} // namespace

bool RecodeJpeg(const QByteArray& jpeg, int quality, QByteArray& out, QString& error)
{
    out.clear();
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    char message[JMSG_LENGTH_MAX] = {};
    // The quality is clamped before it reaches libjpeg: 150 becomes 100 and -5 becomes 0.
    const bool ok = RecodeJpegRaw(reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                  static_cast<unsigned long>(jpeg.size()), qBound(0, quality, 100),
                                  &buffer, &bufferSize, message);
    if (ok)
        out = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(bufferSize));
    else
        error = QString::fromLocal8Bit(message);
    // The buffer is freed on both paths, since the QByteArray above holds a copy. free(nullptr) is
    // harmless when nothing was allocated.
    std::free(buffer);
    return ok;
}

} // namespace shopharvest
