#pragma once

#include <string>

// The image files the generated marketplace serves, made from a few numbers so that the
// world stores none of them.
namespace shopharvest::market::world {

enum class TImageKind
{
    Jpeg,
    Png,
    Gif,
    Bmp,
    Webp,        // a 1x1 lossless WebP (a fixed minimal file)
    Undecodable, // the JPEG signature, then bytes no decoder takes
    Huge,        // a PNG whose header claims 12000x12000 pixels; its data stops after a row
};

// One image file: its kind, its size in pixels and the colour it is filled with (0xRRGGBB).
struct TImageFile
{
    TImageKind kind = TImageKind::Jpeg;
    int width = 0;
    int height = 0;
    unsigned colour = 0;
};

// The file's bytes; every kind but Undecodable and Huge decodes to width x height pixels of
// the colour.
std::string ImageBytes(const TImageFile& file);
// The content type an image server sends with the file.
const char* ImageContentType(TImageKind kind);
// A baseline JPEG of one colour.
std::string FlatJpeg(int width, int height, unsigned colour);

} // namespace shopharvest::market::world
