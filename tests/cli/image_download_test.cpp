// Items of the sample marketplace downloaded with their pictures and description images: every
// image the world serves is stored once, fitted, named in the row and linked from the
// descriptions; the images that cannot be stored leave neither a file nor their code behind.
#include <algorithm>
#include <map>
#include <set>
#include <span>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "common/cli_run.h"
#include "imaging/image_fit.h"
#include "sample_market_launcher.h"
#include "test_support.h"
#include "world/market_world.h"

using namespace shopharvest;
using TJson = nlohmann::ordered_json;

namespace {

constexpr unsigned kSeed = 1;

QString Q(const TJson& text)
{
    return QString::fromStdString(text.get<std::string>());
}

// Every file below folder, by its path.
std::set<QString> FilesBelow(const QString& folder)
{
    std::set<QString> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QFileInfo(it.next()).absoluteFilePath());
    return files;
}

// The cells of the save file's rows in the seller assistant's layout, by key.
std::vector<std::map<QString, QString>> Rows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll().mid(2);
    QStringList lines =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
            .split(u"\r\n"_s);
    std::vector<std::map<QString, QString>> rows;
    if (lines.size() < 4)
        return rows;
    const QStringList keys = lines[1].split(u'\t');
    for (qsizetype i = 3; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QStringList cells = lines[i].split(u'\t');
        std::map<QString, QString> row;
        for (qsizetype c = 0; c < std::min(cells.size(), keys.size()); ++c) {
            QString cell = cells[c];
            if (cell.size() >= 2 && cell.startsWith(u'"') && cell.endsWith(u'"'))
                cell = cell.mid(1, cell.size() - 2).replace(u"\"\""_s, u"\""_s);
            row[keys[c]] = cell;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The local files a description links, in order.
QStringList LinkedFiles(const QString& description)
{
    static const QRegularExpression kFileAddress(u"file://[^\"')<\\s]+"_s);
    QStringList files;
    for (const QRegularExpressionMatch& match : kFileAddress.globalMatch(description))
        files.append(QFileInfo(QUrl(match.captured(0)).toLocalFile()).absoluteFilePath());
    return files;
}

// Whether a description image of the world is stored by a download with the settings below:
// served, an image by its first bytes, decodable and not beyond the pixel limit.
bool Storable(const TJson& image)
{
    static const std::set<std::string> kStored = {"jpg", "png", "gif", "bmp", "none"};
    return image["served"].get<bool>() && kStored.contains(image["type"].get<std::string>());
}

class ImageDownloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.IsValid());
        QString error;
        ASSERT_TRUE(
            m_home.StartMarket(QDir::tempPath(), error, {u"--seed"_s, QString::number(kSeed)}))
            << error.toStdString();
        const QStringList sets[] = {
            {u"ProxyOption"_s, u"CaFile"_s, m_home.Market().CaFile()},
            // Description images are fitted to the default range and each item's go into a
            // folder named by its number.
            {u"DESCIMAGEOPTION"_s, u"UDImageSize"_s, u"1"_s},
            {u"SAVEIMAGE"_s, u"ImageSubfolder"_s, u"1"_s},
            {u"DESCIMAGEFAIL"_s, u"TryRepeatTimes"_s, u"1"_s},
            {u"DESCIMAGEFAIL_Wap"_s, u"TryRepeatTimes_Wap"_s, u"1"_s},
            // The wireless description is read too, with its images.
            {u"USERDEFINE"_s, u"UserWireless"_s, u"0"_s},
        };
        SetAll(sets);
        const TJson world = market::TMarketWorld(kSeed).Expected();
        for (const TJson& item : world["items"]) {
            if (item.contains("id"))
                m_expected[Q(item["id"])] = item;
        }
    }

    // Each "SECTION KEY VALUE" stored with the settings command.
    void SetAll(std::span<const QStringList> sets)
    {
        for (const QStringList& set : sets) {
            const TCliRun run = m_home.Run(QStringList{u"settings"_s, u"set"_s} + set);
            ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
        }
    }

    TCliHome m_home;
    std::map<QString, TJson> m_expected;
};

TEST_F(ImageDownloadTest, EveryImageIsStoredOnceNamedAndLinked)
{
    // Four items with every kind of description image; the first two share one image.
    const QStringList ids = {u"520584500053"_s, u"520584500133"_s, u"520584500220"_s,
                             u"520584500307"_s};
    QStringList arguments = {u"--json"_s, u"download"_s};
    for (const QString& id : ids)
        arguments.append(Q(m_expected.at(id)["address"]));
    const QString saveFile = m_home.FilePath(u"shop.csv"_s);
    arguments += {u"--save"_s, saveFile, u"--threads"_s, u"2"_s, u"--yes"_s};
    const TCliRun run = m_home.Run(arguments);
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString() << run.out.toStdString();

    const auto rows = Rows(saveFile);
    ASSERT_EQ(rows.size(), size_t(ids.size()));
    const QDir pictures(m_home.FilePath(u"shop"_s));
    std::set<QString> expectedFiles;
    std::set<QString> storedAddresses;
    std::set<QString> failedAddresses;
    int fittedToWidth = 0;
    for (const auto& row : rows) {
        const TJson& item = m_expected.at(row.at(u"num_id"_s));
        SCOPED_TRACE(row.at(u"num_id"_s).toStdString());

        // The gallery in the page's order, each picture from the rung that answered.
        const QStringList entries = row.at(u"picture"_s).split(u"|;"_s, Qt::SkipEmptyParts);
        const TJson& gallery = item["images"]["main"];
        ASSERT_EQ(size_t(entries.size()), gallery.size() + item["images"]["sale"].size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString file =
                pictures.absoluteFilePath(entries[i].section(u':', 0, 0) + u".tbi");
            EXPECT_TRUE(expectedFiles.insert(file).second) << "named twice: " << file.toStdString();
            if (size_t(i) >= gallery.size())
                continue;
            const TFitOutcome size = ImageSizeOfFile(file);
            if (gallery[i]["rung"] == "720x720")
                EXPECT_EQ(size.width, 720) << file.toStdString();
            else
                EXPECT_LE(size.width, 180) << file.toStdString();
        }

        // Every image of the description is linked from its stored copy, or gone with its code.
        const QString description = row.at(u"description"_s);
        for (const TJson& image : item["images"]["description"]) {
            const QString address = Q(image["address"]);
            EXPECT_FALSE(description.contains(address)) << address.toStdString();
            (Storable(image) ? storedAddresses : failedAddresses).insert(address);
        }
        const QStringList linked = LinkedFiles(description);
        for (const QString& file : linked) {
            EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
            expectedFiles.insert(file);
        }
        // The 790 by 1000 image comes down to the range's width, and its tag loses its size.
        for (const QString& file : linked) {
            const TFitOutcome size = ImageSizeOfFile(file);
            EXPECT_LE(size.width, 750) << file.toStdString();
            if (size.width == 750) {
                EXPECT_EQ(size.height, 949);
                ++fittedToWidth;
            }
        }
        EXPECT_FALSE(description.contains(u"width=\"790\""_s));

        const QString wireless = row.at(u"wireless_desc"_s);
        for (const TJson& image : item["images"]["wireless"]) {
            EXPECT_FALSE(wireless.contains(Q(image["address"])))
                << Q(image["address"]).toStdString();
            storedAddresses.insert(Q(image["address"]));
        }
        for (const QString& file : LinkedFiles(wireless)) {
            // Fitted to the wireless range: at least 480 pixels wide.
            EXPECT_GE(ImageSizeOfFile(file).width, 480) << file.toStdString();
            expectedFiles.insert(file);
        }
    }

    // A PNG served under a .jpg name is stored as .png; an address without an extension as
    // .jpg; the image two items share once.
    int shared = 0;
    for (const QString& file : expectedFiles) {
        if (file.endsWith(u"/desc_shared.jpg"_s))
            ++shared;
    }
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(fittedToWidth, 1);
    const auto withSuffix = [&expectedFiles](const QString& ending) {
        return std::any_of(expectedFiles.begin(), expectedFiles.end(),
                           [&ending](const QString& file) { return file.endsWith(ending); });
    };
    EXPECT_TRUE(withSuffix(u"/520584500133/desc_4.png"_s)) << "a PNG served as .jpg is a .png";
    EXPECT_FALSE(withSuffix(u"/520584500133/desc_4.jpg"_s));
    const std::set<QString> onDisk = [&] {
        std::set<QString> files;
        for (const QFileInfo& entry :
             QDir(m_home.FilePath({})).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // The folders of the save file: its pictures and its description images.
            if (!entry.fileName().startsWith(u"shop"_s))
                continue;
            files.merge(FilesBelow(entry.absoluteFilePath()));
        }
        return files;
    }();
    EXPECT_EQ(onDisk, expectedFiles) << "every stored file is named in a row, none left over";
    // Each stored description address was fetched once, however many items name it.
    std::map<QString, int> fetched;
    for (const nlohmann::json& request : m_home.Market().Requests())
        ++fetched[QString::fromStdString(request["url"].get<std::string>())];
    for (const QString& address : storedAddresses)
        EXPECT_EQ(fetched[address], 1) << address.toStdString();

    const TJson summary = [&] {
        TJson last;
        for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
            const TJson event = TJson::parse(line.toStdString(), nullptr, false);
            if (event.is_object() && event.value("event", "") == "summary")
                last = event;
        }
        return last;
    }();
    EXPECT_EQ(summary["written"], ids.size());
    EXPECT_EQ(summary["imagesStored"].get<int>(),
              int(expectedFiles.size()) + /* the shared image's second use */ 1);
    // The summary names each image that could not be stored.
    std::set<QString> failed;
    for (const TJson& address : summary["failedImages"])
        failed.insert(Q(address));
    EXPECT_EQ(failed, failedAddresses);
    // The run log ends with them too, each item's under its link.
    QStringList logLines;
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
        const TJson event = TJson::parse(line.toStdString(), nullptr, false);
        if (event.is_object() && event.value("event", "") == "log")
            logLines.append(Q(event["text"]));
    }
    const auto found = std::find_if(logLines.cbegin(), logLines.cend(), [](const QString& line) {
        return line.startsWith(u"下载失败的宝贝描述图片地址"_s);
    });
    const qsizetype heading = found == logLines.cend() ? -1 : found - logLines.cbegin();
    ASSERT_GE(heading, 0) << logLines.join(u'\n').toStdString();
    const QStringList listed = logLines.mid(heading + 1);
    for (const QString& address : failedAddresses)
        EXPECT_TRUE(listed.contains(address)) << address.toStdString();
    EXPECT_TRUE(listed.contains(u"宝贝链接："_s + Q(m_expected.at(u"520584500220"_s)["address"])));
}

} // namespace

namespace {

// The item command fetches the images as a download does and lists them, each with the address
// that answered, leaving nothing in the data folder.
TEST_F(ImageDownloadTest, ItemCommandListsTheImagesItFetched)
{
    const TJson& item = m_expected.at(u"520584500220"_s);
    const TCliRun run = m_home.Run({u"--json"_s, u"item"_s, Q(item["address"])});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    TJson images;
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
        const TJson event = TJson::parse(line.toStdString(), nullptr, false);
        if (event.is_object() && event.value("event", "") == "item")
            images = event["images"];
    }
    std::vector<QString> main;
    std::set<QString> description;
    for (const TJson& image : images) {
        if (image["kind"] == "main" && image["stored"].get<bool>())
            main.push_back(Q(image["address"]));
        if (image["kind"] == "description" && image["stored"].get<bool>())
            description.insert(Q(image["address"]));
    }
    const TJson& gallery = item["images"]["main"];
    ASSERT_EQ(main.size(), gallery.size());
    for (size_t i = 0; i < main.size(); ++i) {
        const QString original = Q(gallery[i]["address"]);
        const QString rung = Q(gallery[i]["rung"]);
        EXPECT_EQ(main[i], rung.isEmpty() ? original : original + u"_" + rung + u".jpg");
    }
    std::set<QString> storable;
    for (const TJson& image : item["images"]["description"]) {
        if (Storable(image))
            storable.insert(Q(image["address"]));
    }
    EXPECT_EQ(description, storable);
    // The images went with the command's scratch folder.
    for (const QString& file : FilesBelow(m_home.FilePath({}))) {
        EXPECT_FALSE(QStringList({u"tbi"_s, u"jpg"_s, u"png"_s, u"gif"_s, u"bmp"_s})
                         .contains(QFileInfo(file).suffix()))
            << file.toStdString();
    }
}

} // namespace

namespace {

// The clean-up in its order around the image download and the templates: tables go first,
// then the links, then every image outside the kept range; the kept ones are stored and
// linked, a failed one goes with its code; a template adds an image after the download, whose
// width the last step still changes.
TEST_F(ImageDownloadTest, CleanUpShapesEveryDescriptionInItsOrder)
{
    const QStringList sets[] = {
        {u"DESCIMAGEOPTION"_s, u"UDImageSize"_s, u"0"_s},
        {u"DescOption"_s, u"DeleteTableTag"_s, u"1"_s},
        {u"DescOption"_s, u"DeleteImageLink"_s, u"1"_s},
        {u"DescOption"_s, u"ImageChangeWidth"_s, u"1"_s},
        // Only the first two images stay.
        {u"DeleteImageRange"_s, u"DeleteImageNumOpen"_s, u"1"_s},
        {u"DeleteImageRange"_s, u"DelImageENum"_s, u"2"_s},
    };
    SetAll(sets);
    const QString added = u"<img src=\"https://www.example.com/sign.png\" width=\"790\">"_s;
    const TCliRun templated =
        m_home.Run({u"templates"_s, u"add"_s, u"--mode"_s, u"add"_s, u"--end"_s, added});
    ASSERT_EQ(templated.status, kExitDone) << templated.err.toStdString();

    // Each description after its first picture, with {F} for the item's image folder.
    const std::map<QString, QString> tails = {
        {u"520584500053"_s,
         u"<p><img src=\"{F}/desc_1.jpg\"></p><p><img src=\"{F}/desc_2.jpg\" alt=\"细节\"></p>"
         u"<div style=\";height:24px\">包装</div><p></p>"_s},
        // The webp image fails and takes the link that is left around it.
        {u"520584500133"_s, u"<p><img src=\"{F}/desc_1.jpg\"></p><p></p><p></p>"
                            u"<p style=\" no-repeat\">细节图</p><p></p>"_s},
        {u"520584500220"_s, u"<p><img src=\"{F}/desc_1.jpg\"></p><p><img src=\"{F}/desc_2.jpg\" "
                            u"width=750 ></p><p></p><p></p><p></p>"_s},
        {u"520584500307"_s, u"<p><img src=\"{F}/desc_1.jpg\"></p><p><img src=\"{F}/desc_2.jpg\">"
                            u"</p><div style=\"\">细节</div>"_s},
    };
    QStringList arguments = {u"--json"_s, u"download"_s};
    for (const auto& [id, tail] : tails)
        arguments.append(Q(m_expected.at(id)["address"]));
    const QString saveFile = m_home.FilePath(u"shop.csv"_s);
    arguments += {u"--save"_s, saveFile, u"--threads"_s, u"2"_s, u"--yes"_s};
    const TCliRun run = m_home.Run(arguments);
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString() << run.out.toStdString();

    const auto rows = Rows(saveFile);
    ASSERT_EQ(rows.size(), tails.size());
    for (const auto& row : rows) {
        const QString id = row.at(u"num_id"_s);
        SCOPED_TRACE(id.toStdString());
        // The title and the line before the pictures come through as the page gave them.
        const QString page = Q(m_expected.at(id)["description"]);
        const QString head = page.left(page.indexOf(u"<p><img"_s));
        const QString folder = QUrl::fromLocalFile(m_home.FilePath(u"shop_描述图片/"_s + id))
                                   .toString(QUrl::FullyEncoded);
        QString expected = head + tails.at(id);
        expected.replace(u"{F}"_s, folder);
        expected += u"<img src=\"https://www.example.com/sign.png\" width=750>"_s;
        const QString description = row.at(u"description"_s);
        EXPECT_EQ(description, expected);
        for (const QString& file : LinkedFiles(description))
            EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    }
}

} // namespace
