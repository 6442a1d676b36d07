/*
 * Works out where an item's description or wireless-description images are stored and the web
 * folder that addresses them. SubfolderName picks the item's subfolder by the stored choice,
 * ItemImageFolder joins it to the run's folder and percent-encodes it onto the replacement
 * address, and EnsureItemImageFolder does this once per item, keeps both results in the item's
 * record and creates the folder on every call.
 */
#include "imaging/item_image_folder.h"

#include <QUrl>

#include "config/settings.h"
#include "items/item_context.h"
#include "support/file_write.h"
#include "rules/title_rules.h"
#include "support/formatters.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// The values match the stored ImageSubfolder choice; a stored number outside 0..4 reaches no case
// and gives no subfolder.
enum class TSubfolder
{
    Title = 0,
    ItemNumber = 1,
    Random = 2,
    Time = 3,
    None = 4,
};

// Empty when the safe form still does not fit as a file name, so each caller can fall back to the
// next source.
QString UsableName(QStringView name)
{
    QString safe = SafeFileName(name);
    return FitsFileName(safe) ? safe : QString();
}

QString SubfolderName(const TSettings& settings, bool wireless, QStringView title,
                      QStringView itemNumber, const TNamingSources& sources)
{
    const auto choice =
        TSubfolder(settings.Int(wireless ? TOption::ImageSubfolder_Wap : TOption::ImageSubfolder));
    // The naming sources' generator when one is set, else MakeUniqueName; also the last fallback
    // of the title and item-number choices.
    const auto unique = [&sources] {
        return sources.uniqueName ? sources.uniqueName() : MakeUniqueName();
    };
    switch (choice) {
    // The title is made safe, passed through the seller's pair table, then made safe and checked
    // again; an unusable result falls back to the item number, then to a unique name.
    case TSubfolder::Title: {
        // The seller's table may put back characters the safe form took away: made safe again.
        const QString replaced =
            ReplaceByPairList(SafeFileName(title), settings,
                              wireless ? TPairList::FolderTitleWireless : TPairList::FolderTitle);
        QString name = UsableName(replaced);
        if (name.isEmpty())
            name = UsableName(itemNumber);
        return name.isEmpty() ? unique() : name;
    }
    case TSubfolder::ItemNumber: {
        const QString name = UsableName(itemNumber);
        return name.isEmpty() ? unique() : name;
    }
    case TSubfolder::Random:
        return unique();
    case TSubfolder::Time: {
        const QDateTime now = sources.now ? sources.now() : QDateTime::currentDateTime();
        // Seventeen digits, from the year down to the milliseconds, with no separators.
        return now.toString(u"yyyyMMddHHmmsszzz"_s);
    }
    case TSubfolder::None:
        return {};
    }
    return {};
}

} // namespace

TItemImageFolder ItemImageFolder(const TSettings& settings, bool wireless, const QString& runFolder,
                                 const QString& runFolderName, QStringView title,
                                 QStringView itemNumber, const TNamingSources& sources)
{
    const QString sub = SubfolderName(settings, wireless, title, itemNumber, sources);
    // The replacement address from the settings is the base the encoded folder names are appended
    // to.
    QString webFolder = settings.Text(wireless ? TOption::ReplaceAddr_Wap : TOption::ReplaceAddr);
    TItemImageFolder folder;
    folder.path = sub.isEmpty() ? runFolder : runFolder + u'/' + sub;
    // The folders are named like files ("%" and spaces included), so the address spells them
    // percent-encoded, as it does the file name.
    const auto segment = [](const QString& name) {
        return QString::fromLatin1(QUrl::toPercentEncoding(name));
    };
    // With ReplaceAddr "pics/", run name "A B" and subfolder "T" the web folder becomes
    // "pics/A%20B/T"; with neither a run name nor a subfolder, "pics/" loses its trailing slash
    // and becomes "pics".
    if (!runFolderName.isEmpty())
        webFolder += segment(runFolderName) + (sub.isEmpty() ? QString() : u"/"_s);
    else if (sub.isEmpty() && webFolder.endsWith(u'/'))
        webFolder.chop(1);
    folder.webFolder = webFolder + segment(sub);
    return folder;
}

TResult<TItemImageFolder> EnsureItemImageFolder(TItemContext& item, bool wireless,
                                                const TNamingSources& sources)
{
    // References into the record, so the assignments below store the choice for later calls.
    TItemWork& work = item.Record().work;
    QString& path = wireless ? work.WirelessImageFolder : work.DescImageFolder;
    QString& webFolder = wireless ? work.WirelessImageWebFolder : work.DescImageWebFolder;
    // Chosen only while the record holds no folder yet, so a random or time-based name stays the
    // same for every image of the item.
    if (path.isEmpty()) {
        const TRunImageFolders& run = item.Folders();
        const QString& runFolder = wireless ? run.wireless : run.description;
        if (runFolder.isEmpty())
            return Fail(u"没有描述图片文件夹"_s);
        const TItemImageFolder folder = ItemImageFolder(
            item.Settings(), wireless, runFolder, wireless ? run.wirelessName : run.descriptionName,
            item.Record()[TColumnField::title], item.Record()[TColumnField::num_id], sources);
        path = folder.path;
        webFolder = folder.webFolder;
    }
    // Runs on every call, so a folder removed since the first call is made again.
    if (const TStatus created = CreateImageFolder(path); !created)
        return created.Error();
    return TItemImageFolder{path, webFolder};
}

} // namespace shopharvest
