/*
 * Writes the result pages as static files by following links outward from the overview. A linker
 * is handed to every rendered page; it records each route and query a page asks it for, gives that
 * target a file name and queues it. ExportPages then renders the queued targets one by one until
 * none remain, and pages rendered along the way can add more targets. The linker's file map and
 * queue are the shared state, and Link must be called for the overview before the loop, otherwise
 * nothing is queued. Once the file limit is reached, new links become "#" and the result is marked
 * incomplete.
 */
#include "Export.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QSaveFile>
#include <deque>

#include "Pages.h"

namespace results {

namespace {

// One page to write: the route and query to render, and the file name already handed out for it.
struct TTarget {
    QString route;
    QUrlQuery query;
    QString file;
};

class TExportLinker : public TLinker {
public:
    TExportLinker(QUrlQuery period, int maxFiles) : period_(std::move(period)), maxFiles_(maxFiles) {}

    QString Link(const QString& route, const QUrlQuery& given) const override {
        QUrlQuery query = given;
        // A link without its own period takes the export's period, so every page is written for
        // the same span. Run pages get no period, because the run route accepts only id, format
        // and table and would refuse a period.
        if (route != QLatin1String("run") && !query.hasQueryItem("period"))
            for (const auto& item : period_.queryItems()) query.addQueryItem(item.first, item.second);
        auto items = query.queryItems(QUrl::FullyDecoded);
        // Sorting the decoded items makes the key independent of parameter order:
        // project=A&period=30d and period=30d&project=A give the same key and so the same file.
        std::sort(items.begin(), items.end());
        QString key = route;
        for (const auto& [k, v] : items) key += u'\n' + k + u'=' + v;
        // A link seen before returns its file without being queued again, so each target is
        // written once.
        if (auto it = files_.find(key); it != files_.end()) return it.value();
        QString file;
        const bool csv = query.queryItemValue("format") == QLatin1String("csv");
        // Only an HTML overview whose query is exactly the export's period becomes index.html. An
        // overview with any other parameters gets a hashed name.
        if (route == QLatin1String("overview") && !csv && SamePeriod(query)) {
            file = QStringLiteral("index.html");
        } else if (route == QLatin1String("run") && !csv) {
            file = QStringLiteral("run-%1.html").arg(query.queryItemValue("id"));
        } else {
            // Other targets are named by the route plus the first 12 hex digits of the key's
            // SHA-1, for example pareto-<12 hex>.html, or .csv when format=csv.
            const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
            file = route + u'-' + QString::fromLatin1(hash) + (csv ? QStringLiteral(".csv") : QStringLiteral(".html"));
        }
        // The limit counts distinct files, index.html included. After it is reached, new links
        // point to "#" and the export is reported incomplete, while links to files already named
        // keep working.
        if (int(files_.size()) >= maxFiles_) {
            complete_ = false;
            return QStringLiteral("#");
        }
        files_.insert(key, file);
        queue_.push_back(TTarget{route, query, file});
        return file;
    }
    QString StyleSheet() const override { return QStringLiteral("style.css"); }
    // Without forms, pages print the period as text instead of forms that a folder could not
    // answer.
    bool Forms() const override { return false; }

    // Hands out targets in the order Link queued them, so the pages are written breadth-first.
    bool Next(TTarget* target) {
        if (queue_.empty()) return false;
        *target = queue_.front();
        queue_.pop_front();
        return true;
    }
    bool Complete() const { return complete_; }

private:
    // True when the query holds each period item with the same value and nothing else. For
    // example, period=30d matches an export of period=30d, but period=30d&project=A does not.
    bool SamePeriod(const QUrlQuery& query) const {
        QUrlQuery rest = query;
        for (const auto& item : period_.queryItems()) {
            if (rest.queryItemValue(item.first) != item.second) return false;
            rest.removeAllQueryItems(item.first);
        }
        return rest.isEmpty();
    }

    QUrlQuery period_;
    int maxFiles_;
    // These members are mutable because Link is const in TLinker, yet it has to record files,
    // queue targets and note an incomplete export.
    mutable QMap<QString, QString> files_;
    mutable std::deque<TTarget> queue_;
    mutable bool complete_ = true;
};

// QSaveFile replaces the target only on commit, so a failed write leaves no partly written file.
bool Write(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(data);
    return f.commit();
}

}  // namespace

TExportResult ExportPages(TResultsDb& db, const QString& folder, const QUrlQuery& period, const QDate& today, int maxFiles) {
    TExportResult result;
    QDir dir(folder);
    // When the folder cannot be made, the error names the folder and files stays 0.
    if (!dir.mkpath(QStringLiteral("."))) {
        result.error = folder;
        return result;
    }
    TExportLinker linker(period, maxFiles);
    // Seeds the queue with the overview, which will be written as index.html; the returned name is
    // not needed here.
    linker.Link(QStringLiteral("overview"), {});
    if (!Write(dir.filePath("style.css"), StyleSheetText())) {
        result.error = dir.filePath("style.css");
        return result;
    }
    TTarget target;
    // Respond calls Link while rendering, so the queue can grow while it is being drained.
    while (linker.Next(&target)) {
        const TResponse r = Respond(db, target.route, target.query, linker, today);
        // The body is written whatever the response status, so error pages become files too. Only
        // a failed write stops the export, and the files already written stay in place.
        if (!Write(dir.filePath(target.file), r.body)) {
            result.error = dir.filePath(target.file);
            return result;
        }
        ++result.files;
    }
    result.complete = linker.Complete();
    return result;
}

}  // namespace results
