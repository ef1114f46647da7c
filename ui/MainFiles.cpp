// SPDX-License-Identifier: MIT
// Opening several files and folders: the memory check before a load, the message about the
// files that could not be read after it, the file column, the files in the status bar and
// the filter on one file.
#include "AppSettings.h"
#include "LogListView.h"
#include "LogText.h"
#include "MainWindow.h"
#include "logstore/LogUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <exception>

namespace {

constexpr int PanelFileName = 0;

QString FromPath(const std::string& Path) { return QFile::decodeName(QByteArray::fromStdString(Path)); }

// The name a file goes by in the window: its file name, and the entry inside an archive.
QString DisplayName(const TLogFile& File)
{
    QString name = QFileInfo(FromPath(File.FileName)).fileName();
    if (!File.EntryName.empty())
        name += QStringLiteral(": ") + QString::fromUtf8(File.EntryName.c_str());
    return name;
}

QString Megabytes(std::uint64_t Bytes) { return QString::number((Bytes + (1u << 20) - 1) >> 20); }

// Whether Paths asks for one file, which keeps the messages a single log always had.
bool IsOneFile(const QStringList& Paths) { return Paths.size() == 1 && !QFileInfo(Paths.front()).isDir(); }

} // namespace

void TfrmMain::OpenFiles(const QStringList& Paths)
{
    if (Busy() || Paths.isEmpty())
        return;
    RunCommand([&] {
        const std::optional<TLoadPlan> plan = PlanWithinMemory(Paths);
        if (!plan)
            return;
        FFileFilter = -1;
        FStatusPanels[PanelFileName]->setToolTip(QString());
        const QString onlyFile = plan->Sources.size() == 1 ? FromPath(plan->Sources.front().Path)
                                 : IsOneFile(Paths)          ? Paths.front()
                                                             : QString();
        SetStatusPanelText(PanelFileName, onlyFile.isEmpty()
                                              ? QStringLiteral("文件名: %1 个文件").arg(plan->Sources.size())
                                              : QStringLiteral("文件名: ") + QFileInfo(onlyFile).fileName());
        pnlLoading->show();
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        Timer1->start();
        QCoreApplication::processEvents();

        bool loaded = false;
        std::exception_ptr failure;
        try {
            loaded = LoadInBackground(*plan);
        } catch (...) {
            failure = std::current_exception();
        }
        pnlLoading->hide();
        ProgressBar1->hide();
        Timer1->stop();
        QCoreApplication::processEvents();
        if (failure)
            std::rethrow_exception(failure);
        if (FClosing)
            return;
        ShowLoadedFiles();
        ShowLoadFailures(Paths, loaded);
    });
    RunPending();
}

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
    QString text = QStringLiteral("载入这些日志约需 %1 MB 内存，而可用内存只有 %2 MB。")
                       .arg(Megabytes(Plan.NeededBytes), Megabytes(Plan.AvailableBytes));
    if (!newest.Sources.empty())
        text += QStringLiteral("\n\n可以只载入放得下的最新 %1 个文件（共 %2 个）。")
                    .arg(newest.Sources.size())
                    .arg(Plan.Sources.size());
    QMessageBox box(QMessageBox::Warning, AppSettings::ApplicationTitle(), text, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("dlgMemory"));
    QPushButton* newestButton =
        newest.Sources.empty() ? nullptr : box.addButton(QStringLiteral("载入最新的文件"), QMessageBox::AcceptRole);
    QPushButton* allButton = box.addButton(QStringLiteral("全部载入"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == newestButton && newestButton != nullptr)
        return TMemoryAnswer::LoadNewest;
    if (box.clickedButton() == allButton)
        return TMemoryAnswer::LoadAll;
    return TMemoryAnswer::Cancel;
}

// After a load: the records are shown when there are any, and the files that could not be
// read are said in one message. One file asked for keeps the words a single log always had.
void TfrmMain::ShowLoadFailures(const QStringList& Paths, bool Loaded)
{
    const std::vector<TLoadFailure>& failures = WebLog->Failures();
    if (IsOneFile(Paths) && failures.size() == 1) {
        const TLoadFailure& failure = failures.front();
        const QString cause = QString::fromLocal8Bit(failure.Cause.c_str());
        if (failure.BadHeader) { // as before: the message, and no filter run
            ShowMessage(QString::fromUtf8(failure.Cause.c_str()));
            return;
        }
        if (!Loaded) {
            // The dialog only offers files that exist; one that vanished or cannot be read
            // since is said so rather than shown as an empty log.
            ShowMessage(QStringLiteral("无法读取日志文件: %1\n%2").arg(Paths.front(), cause));
            return;
        }
        ApplyFilter(); // the records before a failed read are shown, and said to be partial
        ShowMessage(QStringLiteral("读取日志文件时出错，只载入了部分记录: %1\n%2").arg(Paths.front(), cause));
        return;
    }
    if (Loaded)
        ApplyFilter();
    if (failures.empty())
        return;
    QString text = QStringLiteral("以下 %1 个文件未能完整读取：").arg(failures.size());
    for (const TLoadFailure& failure : failures)
        text += QStringLiteral("\n%1: %2").arg(FromPath(failure.FileName), QString::fromUtf8(failure.Cause.c_str()));
    if (Loaded)
        text += QStringLiteral("\n\n其余文件的记录已载入。");
    ShowMessage(text);
}

// With more than one file open, the file column and the list of files in panel 0's tip.
void TfrmMain::ShowLoadedFiles()
{
    const std::vector<TLogFile>& files = WebLog->Files();
    const bool several = files.size() > 1;
    constexpr int fileColumnWidth = 140;
    lstLog->setColumnWidth(TLogListModel::FileColumn, several ? fileColumnWidth : 0);
    FModel->SetFileCaption(several ? QStringLiteral("文件") : QString());
    if (!several)
        return;
    QStringList names;
    for (const TLogFile& file : files)
        names << (file.EntryName.empty() ? FromPath(file.FileName)
                                         : FromPath(file.FileName) + QStringLiteral(": ") +
                                               QString::fromUtf8(file.EntryName.c_str()));
    SetStatusPanelText(PanelFileName, QStringLiteral("文件名: %1 个文件").arg(files.size()));
    FStatusPanels[PanelFileName]->setToolTip(names.join(QLatin1Char('\n')));
}

QString TfrmMain::FileColumnText(int Row) const
{
    const TLogRecord* record = RecordOfRow(Row); // none while a load runs
    return record != nullptr && WebLog->Files().size() > 1 ? FileNameOfRecord(record) : QString();
}

QString TfrmMain::FileNameOfRecord(const TLogRecord* Record) const
{
    if (Record == nullptr || WebLog->Files().empty())
        return QString();
    return DisplayName(WebLog->Files()[WebLog->FileIndexOf(static_cast<std::int32_t>(Record - WebLog->GetRecord(0)))]);
}

TTextEncoding TfrmMain::RecordEncoding(const TLogRecord* Record) const
{
    if (Record == nullptr || WebLog->Count() == 0)
        return WebLog->Encoding();
    return WebLog->EncodingOf(static_cast<std::int32_t>(Record - WebLog->GetRecord(0)));
}

void TfrmMain::mOpenFolderClick()
{
    if (Busy())
        return;
    std::optional<QString> folder;
    if (FChooseFolder) {
        folder = FChooseFolder();
    } else {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("打开文件夹"));
        if (!chosen.isEmpty())
            folder = chosen;
    }
    if (folder)
        OpenFiles({*folder});
}

void TfrmMain::mFilter_FileClick()
{
    if (FCurrentRecord == nullptr)
        return;
    FFileFilter = static_cast<std::int32_t>(
        WebLog->FileIndexOf(static_cast<std::int32_t>(FCurrentRecord - WebLog->GetRecord(0))));
    edtKeyword->clear(); // the records of that file, all of them
    RunCommand([this] { ApplyFilter(); });
}
