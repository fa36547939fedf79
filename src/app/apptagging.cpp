// The tags subsystem handed to editors and the project.
#include "apptagging.h"

#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "tags/composer.h"
#include "tags/vendortags.h"

#include <QDateTime>
#include <QFileInfo>

TAppTagging::TAppTagging(const TFEConfig *config)
    : m_config(config), m_projectRun(config),
      m_vendorRun(std::make_unique<TVendorTagRun>(m_vendorStore))
{
    m_vendorStore.SetConfig(config);
}

TAppTagging::~TAppTagging() = default;

QString TAppTagging::VendorCacheDir(const TProjectProp *project)
{
    return project->projectDirectory + QLatin1Char('/') + project->projectName
           + QStringLiteral(".vendortags");
}

bool TAppTagging::UpdateVendorTags(TProjectProp *project)
{
    const QString root = project && project->isOpen && m_config && m_config->tagsEnabled
                             ? FindComposerRoot(project->projectDirectory)
                             : QString();
    if (root.isEmpty()) {
        DropVendorTags();
        return false;
    }
    // Taken up again only when Composer changed what is installed (or the project changed).
    const QFileInfo installed(root + QStringLiteral("/vendor/composer/installed.json"));
    const QString stamp = project->databaseFileName + QLatin1Char('|')
        + installed.absoluteFilePath() + QLatin1Char('|')
        + QString::number(installed.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|')
        + QString::number(installed.size());
    if (stamp == m_vendorFor)
        return true;
    m_vendorFor = stamp;
    if (!m_vendorRun->Start(m_config->qmttagsBinary, VendorCacheDir(project),
                            project->projectDirectory)) {
        m_vendorFor.clear();
        return false;
    }
    return true;
}

void TAppTagging::DropVendorTags()
{
    m_vendorFor.clear();
    m_vendorRun->Clear();
}

void TAppTagging::AttachProject(TProjectProp *project)
{
    auto store = std::make_unique<TTagManager>();
    store->SetConfig(m_config);
    project->SetTagStore(std::move(store));
    project->SetTaggingRun(&m_projectRun);
}

TTagManager *TAppTagging::ProjectStoreNoWait(TProjectProp *project)
{
    return project ? static_cast<TTagManager *>(project->projectTags.get()) : nullptr;
}

TTagManager *TAppTagging::ProjectStore(TProjectProp *project)
{
    TTagManager *store = ProjectStoreNoWait(project);
    if (store)
        store->WaitForLoad();
    return store;
}

TTagManager *TAppTagging::CreateTagStore()
{
    auto *store = new TTagManager;
    store->SetConfig(m_config);
    return store;
}

void TAppTagging::FreeTagStore(TTagManager *store)
{
    delete store;
}

void TAppTagging::ClearTagStore(TTagManager *store)
{
    if (store)
        store->Clear();
}

bool TAppTagging::TagFile(TTagManager *store, const QString &fileName, const QString &reportAs,
                          bool php5, bool showProgress, TErrorTable &errors)
{
    // The real name is forced only for a copy; a file tagged from disk names itself.
    const QString forced = reportAs == fileName ? QString() : reportAs;
    return store && store->TagFile(fileName, php5 ? 1 : 0, errors, showProgress, forced);
}

void TAppTagging::ReplaceFileTags(TProjectProp *project, const QString &filePath,
                                  TTagManager *store)
{
    TTagManager *projectStore = ProjectStore(project);
    // A vendor package's file opened in an editor is the vendor store's (or will be, once its
    // read is in): in the project's store too, each of its symbols would be declared twice.
    const QString root = m_vendorRun->Root();
    if (!root.isEmpty() && (m_vendorStore.Count() > 0 || m_vendorStore.Loading())
        && filePath.startsWith(root + QStringLiteral("/vendor/")))
        return;
    if (projectStore && store && project->isOpen)
        projectStore->ReplaceFileTags(filePath, *store);
}

bool TAppTagging::ProjectNeedsFullTagging(TProjectProp *project)
{
    TTagManager *projectStore = ProjectStore(project);
    return project && project->isOpen && projectStore && projectStore->Count() == 0;
}

void TAppTagging::TagProject(TProjectProp *project)
{
    if (project && project->isOpen)
        project->TagProject(true);
}

TTagCopy TAppTagging::CopyCurrentTags(TProjectProp *project, const QString &filePath, bool php5,
                                      TTagManager *store, TErrorTable &errors)
{
    TTagManager *projectStore = ProjectStore(project);
    // The project's run reads files by other rules than "-5", and tags only its own files
    // (a file of no tags is listed nowhere but in the project).
    if (!projectStore || !store || php5 || !project->isOpen || !m_config
        || !project->HasFile(project->RelativeName(filePath))
        || !HasExtensionInList(filePath, m_config->phpExtensions)
        || !projectStore->HoldsCurrentTags(filePath, project->TagsFileName()))
        return TTagCopy::None;
    store->CopyFileTags(filePath, *projectStore);
    TErrorData error;
    if (!projectStore->FileError(filePath, error))
        return TTagCopy::Clean;
    errors.Clear();
    errors.SetValue(NormalizePath(filePath), new TErrorData(error));
    return TTagCopy::Error;
}

void TAppTagging::StampFileTags(TProjectProp *project, const QString &filePath, qint64 size,
                                qint64 modified)
{
    if (TTagManager *projectStore = ProjectStore(project); projectStore && project->isOpen)
        projectStore->SetFileStamp(filePath, size, modified);
}

namespace {

class TJob : public ITagFileJob {
public:
    TJob(const TFEConfig *config, const QString &fileName) : job(config), fileName(fileName) {}
    bool Finish(TTagManager *store, const QString &reportAs, TErrorTable &errors) override
    {
        // As TagFile: the real name is forced only for a copy.
        return store && job.Finish(*store, errors, reportAs == fileName ? QString() : reportAs);
    }
    TTagFileJob job;
    QString fileName;
};

} // namespace

std::unique_ptr<ITagFileJob> TAppTagging::StartTagFile(const QString &fileName, bool php5,
                                                       std::function<void()> finished)
{
    auto job = std::make_unique<TJob>(m_config, fileName);
    if (!job->job.Start(fileName, php5 ? 1 : 0, std::move(finished)))
        return nullptr;
    return job;
}
