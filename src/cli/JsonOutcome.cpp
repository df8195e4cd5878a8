/*
 * Turns a RunReport into the one-line JSON object of --json, through Qt's JSON classes. StatusWord
 * and StatusMeaning give the outcome and meaning fields from the exit status, TextOrNull writes
 * each empty text as null, and Remarks turns the warnings and notes into arrays of document and
 * text pairs. Keys come out in QJsonObject's own sorted order, not the order written here.
 */
#include "cli/JsonOutcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace quillory::cli {

namespace {

QJsonValue TextOrNull(const std::string& utf8) {
    return utf8.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(utf8));
}

QJsonArray Remarks(const std::vector<Remark>& remarks) {
    QJsonArray list;
    for (const Remark& remark : remarks)
        list.append(QJsonObject{{"document", TextOrNull(remark.Document)}, {"text", QString::fromStdString(remark.Text)}});
    return list;
}

}  // namespace

std::string StatusWord(int status) {
    switch (status) {
        case 0: return "published";
        case 1: return "failed";
        case 2: return "refused";
        // Any other status reads as interrupted above 128 and as failed otherwise, so 128 itself
        // and 3 both read as failed.
        default: return status > 128 ? "interrupted" : "failed";
    }
}

std::string StatusMeaning(int status) {
    switch (status) {
        case 0: return "the e-book is in the book folder";
        case 1: return "the publication failed";
        case 2: return "bad arguments or documents";
        default:
            // The signal number is the status less 128: 130 gives "stopped by signal 2; nothing
            // more was published".
            return status > 128 ? "stopped by signal " + std::to_string(status - 128) + "; nothing more was published"
                                : "the publication failed";
    }
}

std::string JsonOutcome(const RunReport& report) {
    QJsonObject counts;
    if (report.Counts) {
        counts = QJsonObject{{"documents", report.Counts->Documents},
                             {"pictures", report.Counts->Pictures},
                             {"words", static_cast<double>(report.Counts->Words)}};
    }
    QJsonObject proof;
    // QJsonObject keeps one value per name, so a figure named twice keeps the later value.
    for (const auto& [name, value] : report.ProofFigures) proof.insert(QString::fromStdString(name), value);
    // The sentence only goes out with figures: proof is written as null whenever ProofFigures is
    // empty, even if ProofText is not.
    if (!report.ProofText.empty()) proof.insert(QStringLiteral("sentence"), QString::fromStdString(report.ProofText));
    const QJsonObject object{
        {"status", report.Status},
        {"outcome", QString::fromStdString(StatusWord(report.Status))},
        {"meaning", QString::fromStdString(StatusMeaning(report.Status))},
        {"message", TextOrNull(report.Message)},
        {"title", TextOrNull(report.Title)},
        {"author", TextOrNull(report.Author)},
        {"book", QJsonObject{{"folder", TextOrNull(report.BookFolder)},
                             {"lit", TextOrNull(report.Book)},
                             {"package", TextOrNull(report.Package)},
                             {"epub", TextOrNull(report.Epub)}}},
        {"counts", report.Counts ? QJsonValue(counts) : QJsonValue(QJsonValue::Null)},
        {"proof", report.ProofFigures.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(proof)},
        {"warnings", Remarks(report.Warnings)},
        {"notes", Remarks(report.Notes)},
        {"seconds", report.Seconds},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace quillory::cli
