/*
 * Stores the description-editing templates. The order of templates lives as a comma-separated
 * folder list in one option of the main settings, and each template's own settings live in its
 * folder through TSettingsFile. Load fills the sorted in-memory list. Add, Edit, Delete and Move
 * write to disk first and change memory only after the write succeeds, with a file rolled back
 * where a second write fails. m_main is held by reference, so a saved folder list also updates the
 * caller's settings.
 */
#include "jobs/desc_template_store.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QDir>

#include "config/option_registry.h"
#include "config/settings.h"
#include "config/settings_file.h"

namespace shopharvest {

namespace {

using namespace Qt::StringLiterals;

// Wraps an I/O failure as "what: reason", naming the template folder or the settings file.
TError<TFailure> SaveFailed(const QString& what, const QString& reason)
{
    return Fail(TFailure::Io, what + u": "_s + reason);
}

} // namespace

TDescTemplateStore::TDescTemplateStore(const TSettingsFile& file, TSettings& mainSettings)
    : m_file(file), m_main(mainSettings)
{}

// Only folders named in the list are loaded, in list order before sorting. A named folder missing
// on disk or failing to read gives a warning and is skipped. The result replaces the previous list
// entirely, even when it is empty.
QStringList TDescTemplateStore::Load()
{
    QStringList warnings;
    QList<TDescTemplate> loaded;
    const QStringList onDisk = m_file.TemplateNames();
    for (const QString& folder : FolderList()) {
        if (!onDisk.contains(folder)) {
            warnings << u"description template '%1' has no folder and is skipped"_s.arg(folder);
            continue;
        }
        TSettings templateSettings;
        if (TConfigStatus read = m_file.LoadTemplate(folder, templateSettings); !read) {
            warnings << u"description template '%1' is skipped: %2"_s.arg(folder, read.ErrorText());
            continue;
        }
        loaded.append(TDescTemplate::FromSettings(folder, templateSettings));
    }
    m_templates = std::move(loaded);
    Sort();
    return warnings;
}

const TDescTemplate* TDescTemplateStore::Find(const QString& folder) const
{
    const qsizetype index = IndexOf(folder);
    return index < 0 ? nullptr : &m_templates[index];
}

qsizetype TDescTemplateStore::IndexOf(const QString& folder) const
{
    for (qsizetype i = 0; i < m_templates.size(); ++i) {
        if (m_templates[i].folder == folder)
            return i;
    }
    return -1;
}

TResult<TDescTemplate> TDescTemplateStore::Add(TDescTemplate descTemplate)
{
    // The new order is one above the highest, and 1 for an empty store: orders 1, 2 and 4 give 5.
    // Gaps left by deletes are not reused.
    int highest = 0;
    for (const TDescTemplate& t : m_templates)
        highest = std::max(highest, t.order);
    descTemplate.order = highest + 1;
    descTemplate.caption = DescTemplateCaption(descTemplate.mode, descTemplate.order);
    // The check runs after the caption is set, so it sees the caption that will be saved, and
    // before any folder is taken or written.
    if (TStatus checked = CheckDescTemplate(descTemplate); !checked)
        return checked.Error();
    descTemplate.folder = UnusedFolder();
    if (TStatus saved = SaveTemplate(descTemplate); !saved)
        return saved.Error();
    QStringList folders = FolderList();
    folders << descTemplate.folder;
    if (TStatus saved = SaveFolderList(folders); !saved) {
        (void)m_file.DeleteTemplate(descTemplate.folder);
        return saved.Error();
    }
    m_templates.append(descTemplate);
    Sort();
    return descTemplate;
}

TResult<TDescTemplate> TDescTemplateStore::Edit(TDescTemplate descTemplate)
{
    const qsizetype index = IndexOf(descTemplate.folder);
    if (index < 0)
        return Fail(TFailure::Refused,
                    u"there is no description template '%1'"_s.arg(descTemplate.folder));
    // The folder identifies the template, and its stored order is kept whatever the caller passed,
    // so the caption is recomputed from it.
    descTemplate.order = m_templates[index].order;
    descTemplate.caption = DescTemplateCaption(descTemplate.mode, descTemplate.order);
    if (TStatus checked = CheckDescTemplate(descTemplate); !checked)
        return checked.Error();
    if (TStatus saved = SaveTemplate(descTemplate); !saved)
        return saved.Error();
    m_templates[index] = descTemplate;
    return descTemplate;
}

TStatus TDescTemplateStore::Delete(const QString& folder)
{
    if (!Find(folder))
        return Fail(TFailure::Refused, u"there is no description template '%1'"_s.arg(folder));
    QStringList folders = FolderList();
    folders.removeAll(folder);
    // The entry goes first: a folder left behind is harmless, an entry without one is a
    // warning at every load.
    if (TStatus saved = SaveFolderList(folders); !saved)
        return saved;
    // Memory follows the saved list. If the folder then cannot be deleted, the failure is returned
    // but the template is already gone from the list and from memory.
    m_templates.removeIf([&folder](const TDescTemplate& t) { return t.folder == folder; });
    if (TConfigStatus deleted = m_file.DeleteTemplate(folder); !deleted)
        return SaveFailed(u"description template '%1'"_s.arg(folder), deleted.ErrorText());
    return {};
}

TStatus TDescTemplateStore::MoveUp(const QString& folder)
{
    return Move(folder, -1);
}

TStatus TDescTemplateStore::MoveDown(const QString& folder)
{
    return Move(folder, 1);
}

TStatus TDescTemplateStore::Move(const QString& folder, int step)
{
    const qsizetype index = IndexOf(folder);
    if (index < 0)
        return Fail(TFailure::Refused, u"there is no description template '%1'"_s.arg(folder));
    const qsizetype other = index + step;
    // Moving the first template up or the last one down changes nothing and succeeds.
    if (other < 0 || other >= m_templates.size())
        return {};
    // The two are copied so that m_templates stays untouched until both files are saved.
    std::array<TDescTemplate, 2> moved{m_templates[index], m_templates[other]};
    std::swap(moved[0].order, moved[1].order);
    for (TDescTemplate& t : moved)
        t.caption = DescTemplateCaption(t.mode, t.order);
    if (TStatus saved = SaveTemplate(moved[0]); !saved)
        return saved;
    if (TStatus saved = SaveTemplate(moved[1]); !saved) {
        (void)SaveTemplate(m_templates[index]); // puts the first back as it was
        return saved;
    }
    m_templates[index] = moved[0];
    m_templates[other] = moved[1];
    Sort();
    return {};
}

TStatus TDescTemplateStore::SaveTemplate(const TDescTemplate& descTemplate) const
{
    TSettings templateSettings;
    descTemplate.ToSettings(templateSettings);
    if (TConfigStatus saved = m_file.SaveTemplate(descTemplate.folder, templateSettings); !saved)
        return SaveFailed(u"description template '%1'"_s.arg(descTemplate.folder),
                          saved.ErrorText());
    return {};
}

TStatus TDescTemplateStore::SaveFolderList(const QStringList& folders)
{
    // A copy is changed and saved, and m_main takes it only on success. Only the DESCBATCHEDIT
    // section is written.
    TSettings changed = m_main;
    changed.SetText(TOption::DescEditTemID, folders.join(u','));
    const TSection sections[] = {TSection::DESCBATCHEDIT};
    const TConfigResult<> saved = m_file.Save(changed, sections);
    if (!saved)
        return SaveFailed(QDir::toNativeSeparators(m_file.FilePath()), saved.ErrorText());
    m_main = changed;
    return {};
}

QStringList TDescTemplateStore::FolderList() const
{
    QStringList folders;
    // Entries are trimmed and empty ones dropped: "desc1_1, ,desc2_1" gives two folders.
    for (const QString& name : m_main.Text(TOption::DescEditTemID).split(u',')) {
        if (!name.trimmed().isEmpty())
            folders << name.trimmed();
    }
    return folders;
}

QString TDescTemplateStore::UnusedFolder() const
{
    // Independent of the order numbers, which moving and deleting change; a folder still on
    // disk from an earlier template is not taken over either.
    const QStringList named = FolderList();
    const QDir settingsFolder(m_file.Folder());
    // The loop ends only when a name is free on all three counts: with desc1_1 and desc2_1 taken
    // it returns desc3_1.
    for (int n = 1;; ++n) {
        const QString folder = u"desc%1_1"_s.arg(n);
        if (!Find(folder) && !named.contains(folder) && !settingsFolder.exists(folder))
            return folder;
    }
}

void TDescTemplateStore::Sort()
{
    // A stable sort keeps equal order numbers in their loaded or added order.
    std::stable_sort(
        m_templates.begin(), m_templates.end(),
        [](const TDescTemplate& a, const TDescTemplate& b) { return a.order < b.order; });
}

QList<TDescTemplate> UsableDescTemplates(const TSettingsFile& file, TSettings& mainSettings,
                                         QStringList& problems)
{
    // problems is replaced by the load warnings, and each check failure is then appended.
    // Templates that fail the check are left out of the result.
    TDescTemplateStore store(file, mainSettings);
    problems = store.Load();
    QList<TDescTemplate> usable;
    for (const TDescTemplate& edit : store.Templates()) {
        if (const TStatus checked = CheckDescTemplate(edit); !checked)
            problems.append(checked.ErrorText());
        else
            usable.append(edit);
    }
    return usable;
}

} // namespace shopharvest
