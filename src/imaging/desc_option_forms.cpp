/*
 * Holds the values of the image-relay window and the description-options window, loads them from
 * the settings, checks them and saves them back. Each Save runs its Check first and writes nothing
 * when that fails. The description form reads most fields through TDescCleanupOptions, so it shows
 * what the clean-up step would use. It loads a fresh relay form to decide whether the relay box
 * may stay checked. The relay form's Example runs a sample img tag through RelayImageAddresses
 * with the same trimmed values Save would store.
 */
#include "imaging/desc_option_forms.h"

#include "config/settings.h"
#include "support/host_tokens.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Upper bound of both width fields, matching the 1 to 99999 stated in Check's message.
constexpr int kMaxWidth = 99999;

// An empty text passes, so blank boxes are left to Configured rather than refused here.
bool FitsAddress(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c == u'"' || c == u'\'' || c == u'<' || c == u'>')
            return false;
    }
    return true;
}

// Trimmed the same way Save stores them, so the example matches what the saved values would give.
TImageRelayOptions RelayOptions(const TImageJumpForm& form)
{
    TImageRelayOptions options;
    options.useMakerPage = form.useMakerPage;
    options.site = form.site.trimmed();
    options.file = form.file.trimmed();
    return options;
}

} // namespace

// --- TImageJumpForm ----------------------------------------------------------------------

TImageJumpForm TImageJumpForm::Load(const TSettings& settings)
{
    TImageJumpForm form;
    form.useMakerPage = settings.Bool(TOption::ImageJump_UseDefault);
    form.site = settings.Text(TOption::ImageJumpSite);
    form.file = settings.Text(TOption::ImageJumpFile);
    return form;
}

QString TImageJumpForm::Caption()
{
    return u"图片链接 跳转选项"_s;
}

QString TImageJumpForm::SiteExample()
{
    return u"例如：www.abc.com"_s;
}

QString TImageJumpForm::FileExample()
{
    return u"例如：imgjump.php"_s;
}

bool TImageJumpForm::Configured() const
{
    // Whitespace-only boxes count as empty: a site of only spaces leaves the relay unconfigured
    // unless the maker's page is chosen.
    return useMakerPage || (!site.trimmed().isEmpty() && !file.trimmed().isEmpty());
}

QString TImageJumpForm::Example() const
{
    if (!Configured() || !Check())
        return {};
    // RelayImageAddresses is given HTML, so the sample address is wrapped in a minimal img tag.
    const QString source = ExpandHosts(u"http://img01.⟨cdn-old⟩.com/bao/uploaded/i1/example.jpg");
    const QString tag = u"<img src=\""_s + source + u"\">"_s;
    const TResult<QString> relayed = RelayImageAddresses(tag, RelayOptions(*this));
    // A relay error gives no example rather than an error text.
    if (!relayed)
        return {};
    QString shown = relayed.Value();
    // Strips the tag back to the address: remove drops the opening text and chop(2) drops the
    // closing quote and bracket.
    shown.remove(u"<img src=\""_s).chop(2);
    return source + u"\n→ "_s + shown;
}

TStatus TImageJumpForm::Check() const
{
    if (!FitsAddress(site.trimmed()) || !FitsAddress(file.trimmed()))
        return Fail(TFailure::Refused, u"网址和文件名不能包含空格、引号和尖括号"_s);
    return {};
}

TStatus TImageJumpForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    settings.SetBool(TOption::ImageJump_UseDefault, useMakerPage);
    settings.SetText(TOption::ImageJumpSite, site.trimmed());
    settings.SetText(TOption::ImageJumpFile, file.trimmed());
    return {};
}

// --- TDescOptionForm ---------------------------------------------------------------------

TDescOptionForm TDescOptionForm::Load(const TSettings& settings)
{
    // customArea is not part of the clean-up options and is read from its own key below.
    const TDescCleanupOptions options = TDescCleanupOptions::FromSettings(settings);
    TDescOptionForm form;
    form.deleteTables = options.deleteTables;
    form.deleteJumpLinks = options.deleteJumpLinks;
    form.deleteFlash = options.deleteFlash;
    form.deleteWangLinks = options.deleteWangLinks;
    form.customArea = settings.Bool(TOption::DescDefineModule);
    form.relayImages = options.relayImages;
    form.replaceOldCdn = options.replaceOldCdn;
    form.changeWidth = options.changeWidth;
    form.widthSource = options.widthSource;
    form.widthDest = options.widthDest;
    return form;
}

QString TDescOptionForm::Caption()
{
    return u"宝贝描述其它选项设置"_s;
}

QString TDescOptionForm::DeleteTablesHelp()
{
    return u"删除描述里的整个表格（从<table>到与之配对的</table>），表格里的文字和图片一并删除，"
           u"不只是删除表格标签。"_s;
}

QString TDescOptionForm::RelayMissingMessage()
{
    return u"选择该功能之前请先选择图片链接的处理方式，如选择通过个人网站跳转方式访问，请先设置网址"
           u"。"
           u"\r\n点“确定”后将进入自定义选项！"_s;
}

QString TDescOptionForm::SetRelayImages(bool on, const TSettings& settings)
{
    relayImages = on;
    // The box takes the new value either way; the saved relay settings, not an unsaved relay form,
    // decide whether the notice is needed.
    if (!on || TImageJumpForm::Load(settings).Configured())
        return {};
    return RelayMissingMessage();
}

void TDescOptionForm::RelayWindowClosed(const TSettings& settings)
{
    // Reloads the settings because the relay window may have saved new values; an unchecked box
    // stays unchecked.
    relayImages = relayImages && TImageJumpForm::Load(settings).Configured();
}

TStatus TDescOptionForm::Check() const
{
    // Both widths are checked even when changeWidth is off, so out-of-range values still block
    // saving.
    if (widthSource < 1 || widthSource > kMaxWidth || widthDest < 1 || widthDest > kMaxWidth)
        return Fail(TFailure::Refused, u"图片的宽度应在1到99999之间"_s);
    return {};
}

TStatus TDescOptionForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    using enum TOption;
    settings.SetBool(DeleteTableTag, deleteTables);
    settings.SetBool(DeleteImageLink, deleteJumpLinks);
    settings.SetBool(DeleteFlashLink, deleteFlash);
    settings.SetBool(DeleteWangLink, deleteWangLinks);
    settings.SetBool(DescDefineModule, customArea);
    settings.SetBool(ImageLinkJump, relayImages);
    settings.SetBool(ImageLinkReplace, replaceOldCdn);
    settings.SetBool(ImageChangeWidth, changeWidth);
    settings.SetInt(ImageChangeWidth_Source, widthSource);
    settings.SetInt(ImageChangeWidth_Dest, widthDest);
    return {};
}

} // namespace shopharvest
