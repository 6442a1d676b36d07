/*
 * Attaches pictures to item pages that are already built. AddItemImages walks the pages in order
 * and uses each page's position and kind to fill its gallery and its description and wireless
 * image lists; some pages also get extra description HTML and a wireless part. Every size, colour,
 * name and flag comes from Mix applied to the item id, the position or the address, never from a
 * random stream. pages::Gallery later renders the stored gallery in the form AddGallery chose.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "world_model.h"

// The pictures of the item pages: each page's gallery and the images its description and
// wireless description refer to. Everything follows from the item's id and position, so the
// random streams that made the pages stay as they were.
namespace shopharvest::market::world {

namespace {

std::string N(long long value)
{
    return std::to_string(value);
}

// Adds a constant, then runs two xor-shift-and-multiply rounds and a final xor-shift. Equal inputs
// always give equal outputs, so every value drawn from it repeats from run to run.
uint64_t Mix(uint64_t value)
{
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// An image-space file name: letters only, so that no size pattern ("\d+x\d+") can match
// inside it.
std::string PictureName(uint64_t hash)
{
    // sizeof minus one leaves out the terminating zero, so the modulus below is exactly the number
    // of letters.
    constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWYZabcdefghjkmnpqrstuvwyz";
    std::string out = "TB2";
    // Twenty letters follow the fixed prefix. Each letter is picked by the hash modulo the letter
    // count, and the hash is re-mixed between picks, so every name is 23 characters long.
    for (int i = 0; i < 20; ++i) {
        out += kLetters[hash % (sizeof kLetters - 1)];
        hash = Mix(hash);
    }
    return out;
}

unsigned ColourOf(const std::string& address)
{
    // Hashes the address bytes by xor then multiply, mixes the result and keeps the low 24 bits as
    // 0xRRGGBB. One address therefore always gets one colour, including the shared image that two
    // rich descriptions both list.
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : address)
        hash = (hash ^ c) * 1099511628211ULL;
    return unsigned(Mix(hash) & 0xffffff);
}

bool HasItemPage(const TItemPage& page)
{
    // Only on-sale and delisted pages get a gallery and a wireless picture. A snapshot keeps just
    // the description picture that AddItemImages gives it.
    return page.kind == TItemPageKind::OnSale || page.kind == TItemPageKind::Delisted;
}

// One to six pictures on three image hosts, written scheme-less, https or http, with the
// thumbnail tails the gallery form uses; some originals are missing, some files fail once.
void AddGallery(TItemPage& page, unsigned k)
{
    // k is the page's index in the list AddItemImages walks. That is the same ordinal PageOf
    // received, so the gallery cycles line up with the page-source cycles.
    const uint64_t hash = Mix(uint64_t(page.item.id));
    if (page.item.mall) {
        page.galleryForm = k % 2 == 0 ? TGalleryForm::ThumPic : TGalleryForm::ThumbSrc;
    } else {
        constexpr TGalleryForm kForms[] = {TGalleryForm::ThumbSrc, TGalleryForm::ThumbDataSrc,
                                           TGalleryForm::LazyLoad, TGalleryForm::Background};
        // For example, k = 6 picks kForms[2], a lazy-loading gallery.
        page.galleryForm = kForms[k % 4];
    }
    // One to six pictures, chosen by the item id.
    size_t count = 1 + hash % 6;
    // A lazy-loading gallery needs a second picture to load lazily.
    if (page.galleryForm == TGalleryForm::LazyLoad && count < 2)
        count = 2;
    const std::string user = N(page.seller.userId);
    for (size_t n = 0; n < count; ++n) {
        // Each picture draws its own value from hash + n + 1. The shard (1 to 4) uses the low
        // bits; the name starts from drawn >> 3 so it does not reuse exactly the bits that picked
        // the shard.
        const uint64_t drawn = Mix(hash + n + 1);
        const std::string shard = N(static_cast<long long>(1 + drawn % 4));
        const std::string name = PictureName(drawn >> 3);
        std::string hostPath;
        switch ((k + n) % 3) {
        case 0:
            hostPath = "gd" + shard + ".alicdn.com/imgextra/i" + shard + "/" + user + "/" + name +
                       "_!!" + user + ".jpg";
            break;
        case 1:
            hostPath = "img.alicdn.com/bao/uploaded/i" + shard + "/" + user + "/" + name + ".jpg";
            break;
        default:
            hostPath =
                "img0" + shard + ".taobaocdn.com/bao/uploaded/i" + shard + "/" + name + ".jpg";
            break;
        }
        constexpr const char* kSchemes[] = {"//", "https://", "http://"};
        const std::string scheme = kSchemes[(k / 3 + n) % 3];
        std::string tail;
        // Even and odd pictures alternate between two tails in most forms, so both thumbnail
        // spellings appear in one gallery.
        switch (page.galleryForm) {
        case TGalleryForm::ThumbSrc:
        case TGalleryForm::ThumbDataSrc:
            tail = n % 2 == 0 ? "_50x50.jpg" : "_50x50.jpg_.webp";
            break;
        case TGalleryForm::LazyLoad:
            tail = "_50x50.jpg";
            break;
        case TGalleryForm::Background:
            tail = n % 2 == 0 ? "_60x60q90.jpg" : "_60x60.jpg";
            break;
        case TGalleryForm::ThumPic:
            tail = n % 2 == 0 ? "_60x60q90.jpg" : "_60x60q90.jpg_.webp";
            break;
        }
        // This happens only on galleries of four or more pictures.
        if (n == 3)
            tail.clear(); // some pages link the original itself
        TGalleryImage image;
        // file is the address the picture is served at: scheme-less and https links both become
        // https, and http stays http. shown is what the page writes: scheme, host path and
        // thumbnail tail.
        image.file = (scheme == "http://" ? "http://" : "https://") + hostPath;
        image.shown = scheme + hostPath + tail;
        // Width is 100, 120, 140, 160 or 180 and height 100 to 160, taken from different bits of
        // drawn. The colour comes from the bits above the twelfth, masked to 24 bits.
        image.image = {TImageKind::Jpeg, int(100 + 20 * (drawn % 5)),
                       int(100 + 20 * ((drawn >> 5) % 4)), unsigned(drawn >> 12) & 0xffffff};
        // Roughly one picture in five lacks its original and one in seven fails its first request.
        // Both flags read separate bit ranges of drawn.
        image.originalMissing = (drawn >> 20) % 5 == 1;
        image.failsOnce = (drawn >> 28) % 7 == 3;
        page.gallery.push_back(std::move(image));
    }
}

// The type recorded with a served description image. JPEG is handled after the switch, so it is
// the result for any kind not listed.
const char* TypeName(TImageKind kind)
{
    switch (kind) {
    case TImageKind::Png:
        return "png";
    case TImageKind::Gif:
        return "gif";
    case TImageKind::Bmp:
        return "bmp";
    case TImageKind::Webp:
        return "webp";
    case TImageKind::Undecodable:
        return "bad";
    case TImageKind::Huge:
        return "huge";
    case TImageKind::Jpeg:
        break;
    }
    return "jpg";
}

// A served description image of the given kind and size; "none" for a JPEG whose address has
// no file extension.
TDescriptionImage Served(const std::string& address, TImageKind kind, int width, int height,
                         bool noExtension = false)
{
    // The colour depends only on the address. The three special kinds then override whatever size
    // the caller passed: WebP is 1x1, Huge is 12000x12000 and Undecodable is 0x0.
    TDescriptionImage image;
    image.address = address;
    image.type = noExtension ? "none" : TypeName(kind);
    image.image = {kind, width, height, ColourOf(address)};
    if (kind == TImageKind::Webp)
        image.image.width = image.image.height = 1;
    if (kind == TImageKind::Huge)
        image.image.width = image.image.height = 12000;
    if (kind == TImageKind::Undecodable)
        image.image.width = image.image.height = 0;
    return image;
}

// The images a rich description adds after the cheap one, with the HTML that shows them. The
// sets rotate through every fragment kind (img tag, link with one image, link with two,
// background attribute, background style) and every content type; the first two rich items
// share one address, the third alone shows the 790x1000 picture.
std::string RichFragments(TItemPage& page, unsigned rich)
{
    // Precondition: descriptionImages holds exactly the desc_1 picture at index 0. The new images
    // therefore start at index 1, which is what the HTML below indexes. shard and the image-space
    // prefix match the ones AddItemImages and DescriptionHtml use.
    const std::string id = N(page.item.id);
    const std::string shard = N(page.item.id % 4 + 1);
    const std::string space = "http://img.alicdn.com/imgextra/i" + shard + "/" + id + "/";
    const std::string link = "http://item.taobao.com/item.htm?id=" + id;
    const std::string foreign = "://www.example.com/pictures/" + id + "/";
    std::vector<TDescriptionImage>& images = page.descriptionImages;
    std::string html;
    // The fragment set follows the count of rich pages, not the page position, so four consecutive
    // rich pages show all four sets.
    switch (rich % 4) {
    case 0:
        images.push_back(Served(space + "desc_2.jpg", TImageKind::Jpeg, 120, 90));
        images.push_back(
            Served("https://img.alicdn.com/imgextra/i" + shard + "/" + id + "/desc_3.png",
                   TImageKind::Png, 64, 48));
        images.push_back(Served(space + "desc_4.gif", TImageKind::Gif, 40, 30));
        images.push_back(
            Served("http://gd2.alicdn.com/imgextra/i" + shard + "/" + id + "/desc_5.bmp",
                   TImageKind::Bmp, 32, 24));
        html =
            "<p><img src=\"" + images[1].address + "\" alt=\"细节\"></p><a href=\"" + link +
            "\" target=\"_blank\"><img src=\"" + images[2].address + "\"></a><table background=\"" +
            images[3].address +
            "\" width=\"750\"><tr><td>尺码表</td></tr></table><div style=\"background-image:url(" +
            images[4].address + ");height:24px\">包装</div>";
        break;
    case 1:
        images.push_back(Served(space + "desc_2.webp", TImageKind::Webp, 1, 1));
        // This address has no extension, so its type is recorded as "none". The next entry is a
        // .jpg address that is served as a PNG.
        images.push_back(Served(space + "desc_3", TImageKind::Jpeg, 48, 48, true));
        images.push_back(Served(space + "desc_4.jpg", TImageKind::Png, 56, 40));
        images.push_back(Served("http" + foreign + "photo_1.jpg", TImageKind::Jpeg, 80, 60));
        images.push_back(
            Served("http://img01.taobaocdn.com/imgextra/i" + shard + "/" + id + "/desc_5.gif",
                   TImageKind::Gif, 20, 20));
        html = "<a href=\"" + link + "\"><img src=\"" + images[1].address + "\"><img src=\"" +
               images[2].address + "\"></a><p><img src=\"" + images[3].address +
               "\"></p><p><img src=\"" + images[4].address + "\"></p><p style=\"background: url(" +
               images[5].address + ") no-repeat\">细节图</p>";
        break;
    case 2: {
        // Only the third rich page (rich == 2) gets the 790x1000 picture. Later pages of this set
        // (rich 6, 10, ...) get 100x80.
        if (rich == 2)
            images.push_back(Served(space + "desc_2.jpg", TImageKind::Jpeg, 790, 1000));
        else
            images.push_back(Served(space + "desc_2.jpg", TImageKind::Jpeg, 100, 80));
        images.push_back(Served(space + "desc_3.png", TImageKind::Huge, 0, 0));
        images.push_back(Served(space + "desc_4.jpg", TImageKind::Undecodable, 0, 0));
        // This image is listed but marked as not served, so the description points at a file the
        // server does not have.
        TDescriptionImage gone;
        gone.address = space + "desc_5.jpg";
        gone.type = "jpg";
        gone.served = false;
        images.push_back(gone);
        // The reference is taken after the last push_back, so vector growth cannot invalidate it.
        // Its size is written into the img tag's width and height.
        const TDescriptionImage& sized = images[1];
        html = "<p><img src=\"" + sized.address + "\" width=\"" + N(sized.image.width) +
               "\" height=\"" + N(sized.image.height) + "\"></p><p><img src=\"" +
               images[2].address + "\"></p><p><img src=\"" + images[3].address +
               "\"></p><p><img src=\"" + images[4].address + "\"></p>";
        break;
    }
    default:
        images.push_back(Served("https" + foreign + "bg_1.png", TImageKind::Png, 60, 20));
        images.push_back(Served(space + "desc_2.jpeg", TImageKind::Jpeg, 72, 54));
        images.push_back(
            Served("http://img02.taobaocdn.com/imgextra/i" + shard + "/" + id + "/desc_3.bmp",
                   TImageKind::Bmp, 16, 16));
        images.push_back(Served(space + "desc_4.jpg", TImageKind::Jpeg, 90, 30));
        html = "<table><tr><td background=\"" + images[1].address +
               "\">售后说明</td></tr></table><p><img src=\"" + images[2].address +
               "\"></p><a href=\"" + link + "\"><img src=\"" + images[3].address +
               "\" border=\"0\"></a><div style=\"background-image: url(" + images[4].address +
               ")\">细节</div>";
        break;
    }
    // Rich pages 0 and 1 both append the same address. Because ColourOf depends only on the
    // address, both records describe the same file.
    if (rich < 2) {
        images.push_back(Served("http://img.alicdn.com/imgextra/i1/0/desc_shared.jpg",
                                TImageKind::Jpeg, 50, 50));
        html += "<p><img src=\"" + images.back().address + "\"></p>";
    }
    return html;
}

} // namespace

void AddItemImages(std::vector<TItemPage>& items)
{
    // Counts the pages that got rich fragments. This count drives RichFragments' rotation.
    unsigned rich = 0;
    for (size_t k = 0; k < items.size(); ++k) {
        TItemPage& page = items[k];
        // Missing and Foreign pages get no images at all. Every other page lists desc_1, the
        // picture DescriptionHtml writes into its description.
        if (page.kind == TItemPageKind::Missing || page.kind == TItemPageKind::Foreign)
            continue;
        const std::string space = "http://img.alicdn.com/imgextra/i" + N(page.item.id % 4 + 1) +
                                  "/" + N(page.item.id) + "/";
        // The picture every description shows (DescriptionHtml writes it).
        page.descriptionImages.push_back(Served(space + "desc_1.jpg", TImageKind::Jpeg, 40, 30));
        if (!HasItemPage(page))
            continue;
        AddGallery(page, unsigned(k));
        // The wireless description's picture (PageOf writes it); one written with a size
        // attribute is no "<img>address</img>" and stays unlisted and unserved.
        if (page.wirelessPages.size() > 1 && page.wirelessPages[1].starts_with("<img>"))
            page.wirelessImages.push_back(Served(space + "wap_1.jpg", TImageKind::Jpeg, 60, 80));
        // Rich fragments go only to positions 7, 19, 31, ... that are on sale without a jump. Each
        // such page also gets a second wireless picture, which is both listed and written as a new
        // wireless part.
        if (k % 12 != 7 || page.kind != TItemPageKind::OnSale || page.jump != TItemJump::None)
            continue;
        page.description += RichFragments(page, rich++);
        page.wirelessImages.push_back(Served(space + "wap_2.png", TImageKind::Png, 60, 40));
        page.wirelessPages.push_back("<img>" + page.wirelessImages.back().address + "</img>");
    }
}

namespace pages {

std::string Gallery(const TItemPage& page)
{
    const std::vector<TGalleryImage>& gallery = page.gallery;
    // A page without a gallery renders nothing, not even an empty list.
    if (gallery.empty())
        return {};
    std::string out;
    if (!page.item.mall) {
        std::string booth = gallery[0].shown;
        // The large booth picture reuses the first thumbnail up to its ".jpg", e.g.
        // "//host/x.jpg_50x50.jpg" becomes "//host/x.jpg_400x400.jpg". Mall pages show no booth.
        booth = booth.substr(0, booth.find(".jpg") + 4) + "_400x400.jpg";
        out +=
            "<div class=\"tb-booth tb-pic tb-s310\"><a href=\"#\"><img id=\"J_ImgBooth\" src=\"" +
            booth + "\" data-haszoom=\"700\" data-size=\"400x400\" /></a></div>\n";
    }
    // ThumPic galleries use their own list markup and return before the generic list.
    if (page.galleryForm == TGalleryForm::ThumPic) {
        out += "<ul class=\"tb-thumb tm-clear\" id=\"J_thumpic\">\n";
        for (size_t n = 0; n < gallery.size(); ++n) {
            out += std::string(n == 0 ? "<li class=\"sel\">" : "<li>") +
                   "<a href=\"#\"><img src=\"" + gallery[n].shown + "\" /></a></li>\n";
        }
        return out + "</ul>\n";
    }
    out += "<ul id=\"J_UlThumb\" class=\"tb-thumb tb-clearfix\">\n";
    for (size_t n = 0; n < gallery.size(); ++n) {
        const std::string& shown = gallery[n].shown;
        // Only the first item is marked selected. Every item carries its index in data-index.
        out += std::string(n == 0 ? "<li class=\"tb-selected\" data-index=\"0\">"
                                  : "<li data-index=\"" + N(static_cast<long long>(n)) + "\">") +
               "<div class=\"tb-pic tb-s50\">";
        switch (page.galleryForm) {
        case TGalleryForm::ThumbSrc:
            out += "<a href=\"#\"><img src=\"" + shown + "\" /></a>";
            break;
        case TGalleryForm::ThumbDataSrc:
            out += "<a href=\"#\"><img data-src=\"" + shown + "\" /></a>";
            break;
        // The first thumbnail loads at once; the rest are written only as lazy-load attributes.
        case TGalleryForm::LazyLoad:
            out += n == 0 ? "<a href=\"#\"><img src=\"" + shown + "\" /></a>"
                          : "<a href=\"#\"><img data-ks-lazyload=\"" + shown + "\" /></a>";
            break;
        // Alternates between the background-image and background shorthand spellings.
        case TGalleryForm::Background:
            out += n % 2 == 0 ? "<a href=\"#\" style=\"background-image:url(" + shown + ")\"></a>"
                              : "<a href=\"#\" style=\"background: url(" + shown +
                                    ") center no-repeat;\"></a>";
            break;
        // ThumPic has already returned above, so this case only completes the switch.
        case TGalleryForm::ThumPic:
            break;
        }
        out += "</div></li>\n";
    }
    return out + "</ul>\n";
}

} // namespace pages

} // namespace shopharvest::market::world
