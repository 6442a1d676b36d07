/*
 * Builds the bytes of single-colour sample images: JPEG through libjpeg into memory, PNG from
 * zlib-deflated rows with CRC-checked chunks, GIF with hand-packed LZW codes, and uncompressed
 * BMP. It also returns fixed WebP bytes and a truncated fake JPEG. ImageBytes chooses the builder
 * from the file's kind, and ImageContentType gives the matching MIME type, falling back to JPEG.
 * Colours are 0xRRGGBB values split by the three byte helpers.
 */
#include "world_images.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace shopharvest::market::world {

namespace {

// The huge PNG always claims this side, whatever size the file entry holds.
constexpr int kHugeSide = 12000;

unsigned char Red(unsigned colour)
{
    // The cast keeps only the low byte after the shift, so any bits above 0xFFFFFF are dropped.
    return static_cast<unsigned char>(colour >> 16);
}
unsigned char Green(unsigned colour)
{
    return static_cast<unsigned char>(colour >> 8);
}
unsigned char Blue(unsigned colour)
{
    return static_cast<unsigned char>(colour);
}

void PutBig32(std::string& out, uint32_t value)
{
    // PNG integers are big-endian.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

void PutLittle(std::string& out, uint32_t value, int bytes)
{
    // GIF and BMP fields are little-endian: the low byte comes first, for 2 or 4 bytes.
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

void PngChunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts only the data, while the CRC covers the type and the data, as PNG
    // requires.
    PutBig32(out, uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBig32(out,
             uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// Rows of RGB pixels, each behind the PNG filter byte 0 (none), deflated.
std::string PngData(int width, int rows, unsigned colour)
{
    // The raw size is rows times (1 + 3 × width); for example, 2 rows of 4 pixels give 26 bytes.
    std::string raw;
    for (int y = 0; y < rows; ++y) {
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            raw += char(Red(colour));
            raw += char(Green(colour));
            raw += char(Blue(colour));
        }
    }
    // compressBound gives the worst-case size; the buffer is then cut to what compress2 wrote.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
    packed.resize(size);
    return packed;
}

// An RGB PNG; a huge one claims its size but carries the data of one row only, so that its
// bytes stay few and a reader that trusts the header learns the size without decoding.
std::string Png(int width, int height, unsigned colour, bool huge)
{
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBig32(header, uint32_t(width));
    PutBig32(header, uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no interlace
    PngChunk(out, "IHDR", header);
    // Not huge gives height rows of width pixels. Huge gives one 1-pixel row, so 4 decoded bytes
    // stand behind a 12000×12000 header.
    PngChunk(out, "IDAT", PngData(huge ? 1 : width, 1 + (huge ? 0 : height - 1), colour));
    PngChunk(out, "IEND", "");
    return out;
}

// A GIF of one colour (palette of two). Its LZW codes stay 3 bits wide: a clear code comes
// before every second pixel, so the code table never grows past code 6.
std::string Gif(int width, int height, unsigned colour)
{
    std::string out = "GIF89a";
    PutLittle(out, uint32_t(width), 2);
    PutLittle(out, uint32_t(height), 2);
    // Flag 0x80 declares a global table whose size field 0 means two entries; background index and
    // aspect are 0.
    out += std::string("\x80\x00\x00", 3); // a global table of 2 colours
    out += char(Red(colour));
    out += char(Green(colour));
    out += char(Blue(colour));
    out += std::string("\xff\xff\xff", 3);
    // An image descriptor at 0,0 covering the whole picture, with no local table.
    out += ',';
    PutLittle(out, 0, 4);
    PutLittle(out, uint32_t(width), 2);
    PutLittle(out, uint32_t(height), 2);
    out += '\0';
    // Minimum code size 2 makes 4 the clear code and 5 the end code, and the first codes 3 bits
    // wide.
    out += '\x02'; // minimum code size
    constexpr unsigned kClear = 4;
    constexpr unsigned kEnd = 5;
    std::vector<unsigned> codes;
    const int pixels = width * height;
    // Three pixels give codes 4,0,0,4,0,5: six codes, 18 bits, 3 bytes.
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            codes.push_back(kClear);
        codes.push_back(0);
    }
    codes.push_back(kEnd);
    std::string packed;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned code : codes) {
        // Codes are packed least-significant bit first, as GIF requires; fewer than 11 bits are
        // ever pending.
        buffer |= code << bits;
        bits += 3;
        while (bits >= 8) {
            packed += char(buffer & 0xff);
            buffer >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        packed += char(buffer & 0xff);
    // Data goes out in sub-blocks of at most 255 bytes, each behind its length; a zero block and
    // the ';' trailer end the file.
    for (size_t at = 0; at < packed.size(); at += 255) {
        const std::string block = packed.substr(at, 255);
        out += char(block.size());
        out += block;
    }
    out += '\0';
    out += ';';
    return out;
}

// A 24-bit uncompressed BMP, rows bottom-up and padded to four bytes.
std::string Bmp(int width, int height, unsigned colour)
{
    // Rows are padded to a multiple of four; width 5 gives 15 bytes, rounded to 16.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t pixelBytes = uint32_t(rowBytes * height);
    std::string out = "BM";
    // The file size is the 14-byte file header plus the 40-byte info header plus the pixels.
    PutLittle(out, 54 + pixelBytes, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 54, 4);
    PutLittle(out, 40, 4);
    PutLittle(out, uint32_t(width), 4);
    PutLittle(out, uint32_t(height), 4);
    // One plane, 24 bits per pixel, no compression, then the horizontal and vertical
    // pixels-per-metre fields.
    PutLittle(out, 1, 2);
    PutLittle(out, 24, 2);
    PutLittle(out, 0, 4);
    PutLittle(out, pixelBytes, 4);
    PutLittle(out, 2835, 4);
    PutLittle(out, 2835, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 0, 4);
    std::string row;
    for (int x = 0; x < width; ++x) {
        // BMP stores pixels as blue, green, red; every row is identical, so one padded row is
        // built once and repeated.
        row += char(Blue(colour));
        row += char(Green(colour));
        row += char(Red(colour));
    }
    row.resize(size_t(rowBytes), '\0');
    for (int y = 0; y < height; ++y)
        out += row;
    return out;
}

} // namespace

std::string FlatJpeg(int width, int height, unsigned colour)
{
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    // The library's default error handler ends the process on a failure rather than returning.
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the output buffer; it is copied out and released with free once
    // compression ends.
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = JDIMENSION(width);
    compress.image_height = JDIMENSION(height);
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    // Defaults are set after the colour space, since libjpeg derives them from it.
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 90, TRUE);
    // Tables fitted to the picture keep a large flat file at a few KB.
    compress.optimize_coding = TRUE;
    jpeg_start_compress(&compress, TRUE);
    std::vector<unsigned char> row(size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[size_t(3 * x)] = Red(colour);
        row[size_t(3 * x + 1)] = Green(colour);
        row[size_t(3 * x + 2)] = Blue(colour);
    }
    JSAMPROW line = row.data();
    // The same row buffer is written for every scanline.
    for (int y = 0; y < height; ++y)
        jpeg_write_scanlines(&compress, &line, 1);
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string ImageBytes(const TImageFile& file)
{
    switch (file.kind) {
    case TImageKind::Jpeg:
        return FlatJpeg(file.width, file.height, file.colour);
    case TImageKind::Png:
        return Png(file.width, file.height, file.colour, false);
    case TImageKind::Huge:
        // The huge kind ignores the entry's width and height.
        return Png(kHugeSide, kHugeSide, file.colour, true);
    case TImageKind::Gif:
        return Gif(file.width, file.height, file.colour);
    case TImageKind::Bmp:
        return Bmp(file.width, file.height, file.colour);
    case TImageKind::Webp:
        // RIFF, VP8L: a 1x1 lossless picture of one opaque pixel.
        return std::string("RIFF\x1a\x00\x00\x00WEBPVP8L\x0d\x00\x00\x00\x2f\x00\x00\x00\x10\x07"
                           "\x10\x11\x11\x88\x88\xfe\x07\x00",
                           34);
    // JPEG start and APP0 markers followed by 480 filler bytes, so the file is sniffed as JPEG but
    // cannot be decoded.
    case TImageKind::Undecodable: {
        std::string out = "\xff\xd8\xff\xe0";
        for (int i = 0; i < 60; ++i)
            out += "garbage!";
        return out;
    }
    }
    // Reached only for a kind value outside the enum.
    return {};
}

const char* ImageContentType(TImageKind kind)
{
    switch (kind) {
    case TImageKind::Png:
    case TImageKind::Huge:
        return "image/png";
    case TImageKind::Gif:
        return "image/gif";
    case TImageKind::Bmp:
        return "image/bmp";
    case TImageKind::Webp:
        return "image/webp";
    case TImageKind::Jpeg:
    // Undecodable shares the JPEG type, matching the markers its bytes begin with.
    case TImageKind::Undecodable:
        break;
    }
    return "image/jpeg";
}

} // namespace shopharvest::market::world
