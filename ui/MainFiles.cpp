// SPDX-License-Identifier: MIT
// Opening several files and folders: the memory check before a load, the file column, the
// files in the status bar and the filter on one file.
#include "AppSettings.h"
#include "LogListView.h"
#include "MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr int PanelFileName = 0;

QString FromPath(const std::string& Path) { return QFile::decodeName(QByteArray::fromStdString(Path)); }

QString Megabytes(std::uint64_t Bytes) { return QString::number((Bytes + (1u << 20) - 1) >> 20); }

} // namespace

// The files of Paths, or the newest of them when all would not fit in memory and the user
// chooses so; nothing when the user cancels.
std::optional<TLoadPlan> TfrmMain::PlanWithinMemory(const QStringList& Paths)
{
    std::vector<std::string> paths;
    for (const QString& path : Paths)
        paths.push_back(QFile::encodeName(path).toStdString());
    TLoadPlan plan = PlanLoad(paths);
    if (plan.Fits())
        return plan;
    switch (FAskMemory ? FAskMemory(plan) : AskAboutMemory(plan)) {
    case TMemoryAnswer::LoadAll: return plan;
    case TMemoryAnswer::LoadNewest: return NewestThatFit(plan);
    case TMemoryAnswer::Cancel: break;
    }
    return std::nullopt;
}

TfrmMain::TMemoryAnswer TfrmMain::AskAboutMemory(const TLoadPlan& Plan)
{
    const TLoadPlan newest = NewestThatFit(Plan);
    QString text = tr("载入这些日志约需 %1 MB 内存，而可用内存只有 %2 MB。")
                       .arg(Megabytes(Plan.NeededBytes), Megabytes(Plan.AvailableBytes));
    if (!newest.Sources.empty())
        text += tr("\n\n可以只载入放得下的最新 %n 个文件（共 %1 个）。", nullptr, static_cast<int>(newest.Sources.size()))
                    .arg(Plan.Sources.size());
    QMessageBox box(QMessageBox::Warning, AppSettings::ApplicationTitle(), text, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("dlgMemory"));
    QPushButton* newestButton =
        newest.Sources.empty() ? nullptr : box.addButton(tr("载入最新的文件"), QMessageBox::AcceptRole);
    QPushButton* allButton = box.addButton(tr("全部载入"), QMessageBox::DestructiveRole);
    box.addButton(tr("取消"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == newestButton && newestButton != nullptr)
        return TMemoryAnswer::LoadNewest;
    if (box.clickedButton() == allButton)
        return TMemoryAnswer::LoadAll;
    return TMemoryAnswer::Cancel;
}

// With more than one file open, the file column and the list of files in panel 0's tip.
void TfrmMain::ShowLoadedFiles()
{
    const std::vector<TLogFile>& files = FView.Store().Files();
    const bool several = files.size() > 1;
    constexpr int fileColumnWidth = 140;
    lstLog->setColumnWidth(TLogListModel::FileColumn, several ? fileColumnWidth : 0);
    FModel->ShowFileCaption(several);
    if (!several)
        return;
    QStringList names;
    for (const TLogFile& file : files)
        names << (file.EntryName.empty() ? FromPath(file.FileName)
                                         : FromPath(file.FileName) + QStringLiteral(": ") +
                                               QString::fromUtf8(file.EntryName.c_str()));
    SetStatusPanelWords(PanelFileName, [count = static_cast<int>(files.size())] { return tr("文件名: %n 个文件", nullptr, count); });
    FStatusPanels[PanelFileName]->setToolTip(names.join(QLatin1Char('\n')));
}

void TfrmMain::mOpenFolderClick()
{
    if (Busy())
        return;
    std::optional<QString> folder;
    if (FChooseFolder) {
        folder = FChooseFolder();
    } else {
        const QString chosen = QFileDialog::getExistingDirectory(this, tr("打开文件夹"));
        if (!chosen.isEmpty())
            folder = chosen;
    }
    if (folder)
        OpenFiles({*folder});
}

