/*
 * Builds JPEG data in memory for tests and reads the pixel size back out of JPEG data, both
 * through libjpeg. MakeTestJpeg fills each RGB scanline with a pattern derived from the pixel
 * position and compresses it at the requested quality. JpegSize parses only the header.
 */
#include "jpeg_maker.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include <QPair>

QByteArray MakeTestJpeg(int width, int height, int quality)
{
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    // Null buffer and zero size let jpeg_mem_dest allocate the output itself; the buffer is copied
    // and freed below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = JDIMENSION(width);
    encoder.image_height = JDIMENSION(height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    // Must follow the colour space setting, because jpeg_set_defaults picks its defaults from
    // in_color_space.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    // One scanline of width * 3 bytes is reused for every row.
    std::vector<unsigned char> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The channels change with x and y and mix in multiplication and XOR, so the image has
            // detail that a lower quality visibly discards.
            row[size_t(x) * 3] = static_cast<unsigned char>((x * 7 + y * 13) & 0xFF);
            row[size_t(x) * 3 + 1] = static_cast<unsigned char>((x * y) & 0xFF);
            row[size_t(x) * 3 + 2] = static_cast<unsigned char>(((x ^ y) * 5) & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    // The output size is only final after jpeg_finish_compress, so the copy into the QByteArray
    // waits until then.
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

QPair<int, int> JpegSize(const QByteArray& jpeg)
{
    // Only called on data a test expects to be a valid JPEG; libjpeg's default error
    // handler ends the test program on a broken one, which fails loudly enough.
    jpeg_decompress_struct decoder;
    jpeg_error_mgr errors;
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    // Only the header is parsed, which already fills image_width and image_height; no scanlines
    // are decompressed.
    jpeg_read_header(&decoder, TRUE);
    const QPair<int, int> size{int(decoder.image_width), int(decoder.image_height)};
    jpeg_destroy_decompress(&decoder);
    return size;
}
