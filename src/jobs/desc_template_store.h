#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "rules/desc_templates.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;
class TSettingsFile;

// The user's list of description templates as the template windows and the command line
// manage it: each in its own folder under the settings folder, the main settings naming them
// in DescEditTemID. Every change is saved at once (the template's files, then the main
// settings' DESCBATCHEDIT section); a failed save leaves the list as it was. Used on the main
// thread.
class TDescTemplateStore final
{
public:
    // mainSettings is the loaded main settings; its DescEditTemID follows every change.
    TDescTemplateStore(const TSettingsFile& file, TSettings& mainSettings);

    // Reads every template DescEditTemID names. A name without a folder, or one that cannot
    // be read, is skipped; the value is one warning per skipped name.
    QStringList Load();
    // Ascending order number.
    const QList<TDescTemplate>& Templates() const { return m_templates; }
    const TDescTemplate* Find(const QString& folder) const;

    // Stores a new template behind the others (order = highest + 1) in the first "descN_1"
    // folder that no template, DescEditTemID entry or folder on disk uses yet. The caption
    // follows mode and order. A template CheckDescTemplate refuses is refused. The value is
    // the template as stored.
    TResult<TDescTemplate> Add(TDescTemplate descTemplate);
    // Replaces the stored template of the same folder; its order number stays.
    TResult<TDescTemplate> Edit(TDescTemplate descTemplate);
    // Removes the template's files and folder and its DescEditTemID entry.
    TStatus Delete(const QString& folder);
    // Swaps the order numbers with the template before (after) it; nothing to do at the end.
    TStatus MoveUp(const QString& folder);
    TStatus MoveDown(const QString& folder);

private:
    qsizetype IndexOf(const QString& folder) const;
    TStatus SaveTemplate(const TDescTemplate& descTemplate) const;
    TStatus SaveFolderList(const QStringList& folders);
    TStatus Move(const QString& folder, int step);
    QStringList FolderList() const;
    QString UnusedFolder() const;
    void Sort();

    const TSettingsFile& m_file;
    TSettings& m_main;
    QList<TDescTemplate> m_templates;
};

// The templates a run uses, in their order: problems gets a line for each one left out (its
// folder unreadable, or its pattern not compiling).
QList<TDescTemplate> UsableDescTemplates(const TSettingsFile& file, TSettings& mainSettings,
                                         QStringList& problems);

} // namespace shopharvest
