// The library's work without the window: loading, one lore selection, the searches, the
// item table, the parser and the packet builders. ripgrep runs beside the searches as the
// reference for a whole-base search.

#include "benchdata.h"
#include "benchregistry.h"

#include "base/combinedbase.h"
#include "base/lore.h"
#include "base/search.h"
#include "base/staffbase.h"
#include "capture/capturefile.h"
#include "list/itemtable.h"
#include "list/parser.h"
#include "merge/basemerge.h"
#include "merge/mergefiles.h"
#include "packets/packets.h"
#include "text/textfile.h"
#include "treepad/treepad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <chrono>
#include <map>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace Qt::StringLiterals;

namespace bench {
namespace {

/// `rg -F -i -c phrase file` as a whole process, its output thrown away. Returns false when
/// ripgrep cannot be started.
bool runRipgrepCount(const QString &phrase, const QString &file)
{
    const QByteArray phraseBytes = phrase.toUtf8();
    const QByteArray fileBytes = QFile::encodeName(file);
    char rg[] = "rg";
    char fixed[] = "-F";
    char ignoreCase[] = "-i";
    char count[] = "-c";
    char *argv[] = {rg,
                    fixed,
                    ignoreCase,
                    count,
                    const_cast<char *>(phraseBytes.constData()),
                    const_cast<char *>(fileBytes.constData()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "rg", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // 0: lines found, 1: none found; anything else is a failure to run.
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

/// Times making a result, not freeing it: each result is dropped outside the timed part, as a
/// load's result lives until the next load.
template<typename Make>
void timeMaking(benchmark::State &state, Make make)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto result = make();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(result);
    }
}

void registerLoad(const SuiteConfig &config, int items)
{
    const QString n = QString::number(items);
    const auto addLoad = [&](const QString &name, auto body) {
        add(config, u"load/"_s + name + u'/' + n,
            [items, body](benchmark::State &state) {
                body(state, items);
                state.SetBytesProcessed(qint64(state.iterations()) * baseBytes(items).size());
            })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    addLoad(u"read_bytes"_s, [](benchmark::State &state, int items) {
        timeMaking(state, [items] { return readFileBytes(basePath(items)); });
    });
    // The reference: Qt's own decoder over the bytes in memory, as the text-file rule had it.
    addLoad(u"decode_qt"_s, [](benchmark::State &state, int items) {
        const QByteArray &bytes = baseBytes(items);
        timeMaking(state,
                   [&bytes]() -> QString { return QStringDecoder("windows-1251").decode(bytes); });
    });
    addLoad(u"decode"_s, [](benchmark::State &state, int items) {
        const QByteArray &bytes = baseBytes(items);
        timeMaking(state, [&bytes] { return decodeText(bytes); });
    });
    addLoad(u"read_decoded"_s, [](benchmark::State &state, int items) {
        timeMaking(state, [items] { return readDecodedFile(basePath(items)); });
    });
    addLoad(u"base_from_text"_s, [](benchmark::State &state, int items) {
        const QString text = decodeText(baseBytes(items)).text;
        timeMaking(state, [&text] { return staffBaseFromText(text); });
    });
    addLoad(u"scan_index"_s, [](benchmark::State &state, int items) {
        const StaffBase &base = loadedBase(items).lines;
        timeMaking(state, [&base] { return ScanItemIndex(base); });
    });
    addLoad(u"whole"_s, [](benchmark::State &state, int items) {
        baseBytes(items); // the file is in the page cache, as for the decoding
        timeMaking(state, [items] { return LoadStaffBase(basePath(items)); });
    });
}

void registerLore(const SuiteConfig &config, int items)
{
    add(config, u"lore/pure/"_s + QString::number(items), [items](benchmark::State &state) {
        const StaffBaseLoad &load = loadedBase(items);
        const QStringList keys = spreadNames(load.index, 64);
        qsizetype k = 0;
        for (auto _ : state) {
            const QStringList lines = CollectLoreLines(keys[k++ % keys.size()], load.lines);
            const QString lore = loreText(lines);
            benchmark::DoNotOptimize(SlotLabelFor(lore));
            benchmark::DoNotOptimize(
                ComputeLoreSpans(lore, lines.isEmpty() ? 0 : lines.first().size()));
        }
    });
}

void registerSearches(const SuiteConfig &config, int items)
{
    const QString n = QString::number(items);
    add(config, u"search/name/"_s + n, [items](benchmark::State &state) {
        const StaffBase &base = loadedBase(items).lines;
        qsizetype found = 0;
        for (auto _ : state)
            found = FindItemsByName(base, nameQuery).size();
        state.counters["found"] = double(found);
    });
    add(config, u"search/phrase/"_s + n, [items](benchmark::State &state) {
        const StaffBase &base = loadedBase(items).lines;
        qsizetype found = 0;
        for (auto _ : state)
            found = FindItemsByPhrase(base, searchPhrase, AllowedNames::everyName()).size();
        state.counters["found"] = double(found);
    });
    add(config, u"search/filter/"_s + n, [items](benchmark::State &state) {
        const StaffBaseLoad &load = loadedBase(items);
        const QStringList listed = spreadNames(load.index, listEntryCount);
        qsizetype found = 0;
        for (auto _ : state)
            found =
                FindItemsByPhrase(load.lines, searchPhrase, AllowedNames::fromNames(listed)).size();
        state.counters["found"] = double(found);
    });
    add(config, u"search/rg_phrase/"_s + n, [items](benchmark::State &state) {
        for (auto _ : state) {
            if (!runRipgrepCount(searchPhrase, utf8BasePath(items))) {
                state.SkipWithError("rg could not run");
                break;
            }
        }
    });
    add(config, u"search/rg_name/"_s + n, [items](benchmark::State &state) {
        for (auto _ : state) {
            if (!runRipgrepCount(nameQuery, utf8BasePath(items))) {
                state.SkipWithError("rg could not run");
                break;
            }
        }
    });
}

/// The item table, the parser and the packets, over the entries of the largest base.
void registerListWork(const SuiteConfig &config, int items)
{
    for (int count : {1000, listEntryCount}) {
        add(config, u"table/rebuild/"_s + QString::number(count),
            [items, count](benchmark::State &state) {
                const ItemIndex &index = loadedBase(items).index;
                const QStringList entries = listEntries(index, count);
                for (auto _ : state)
                    benchmark::DoNotOptimize(itemTableFor(entries, index));
            });
    }
    add(config, u"table/sort_level/5000"_s, [items](benchmark::State &state) {
        const ItemIndex &index = loadedBase(items).index;
        const QStringList entries = listEntries(index, listEntryCount);
        const ItemTable table = itemTableFor(entries, index);
        for (auto _ : state) {
            ItemTable sorted = table;
            benchmark::DoNotOptimize(SortTableByLevel(sorted, entries.size()));
        }
    });
    add(config, u"list/parse_paste/5000"_s, [items](benchmark::State &state) {
        const ItemIndex &index = loadedBase(items).index;
        const QStringList entries = listEntries(index, listEntryCount);
        const QStringList listed = spreadNames(index, listEntryCount);
        const QStringList paste = pastedLines(index, listEntryCount, listEntryCount);
        for (auto _ : state)
            benchmark::DoNotOptimize(parsePaste(paste, entries, listed));
    });

    const auto packet = [&config, items](const QString &name, auto build) {
        add(config, u"packet/"_s + name + u"/5000"_s, [items, build](benchmark::State &state) {
            const QStringList entries = listEntries(loadedBase(items).index, listEntryCount);
            for (auto _ : state)
                benchmark::DoNotOptimize(packetClipboardText(build(entries)));
        });
    };
    packet(u"prefix"_s, [](const QStringList &entries) {
        return buildPrefixPacket(entries, u"би ав"_s, true, u"5000"_s);
    });
    packet(u"exchange"_s, [](const QStringList &entries) {
        return buildExchangePacket(entries, u"биржа инф"_s, u";"_s);
    });
    packet(u"sort"_s,
           [](const QStringList &entries) { return buildSortPacket(entries, u"оружие"_s); });
    add(config, u"packet/lore_quote"_s, [items](benchmark::State &state) {
        const StaffBaseLoad &load = loadedBase(items);
        const QStringList lore = CollectLoreLines(load.index.name(load.index.size() / 2).toString(),
                                                  load.lines);
        for (auto _ : state)
            benchmark::DoNotOptimize(
                packetClipboardText(buildLoreQuotePacket(lore, LoreQuoteWord::Gg)));
    });
}

/// Items in the capture file of the capture benchmarks.
constexpr int capturedItemCount = 1000;

/// A capture file of `capturedItemCount` items of the base, each record with a line of its
/// own added, as a newer identification would differ.
QString captureFileOf(const StaffBaseLoad &load)
{
    QString text = newTreePadText(u"Опознанные предметы");
    for (const QString &name : spreadNames(load.index, capturedItemCount, 7)) {
        QStringList lines = staffRecordNamed(load.lines, name);
        if (lines.isEmpty())
            continue;
        lines.append(u"заряды 1"_s);
        text += treePadNodeText(name, u"1", lines);
    }
    return text;
}

/// Writes a capture file of `capturedItemCount` items into `path`; false when it cannot.
bool writeCaptureFile(const StaffBaseLoad &load, const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(encodeText(captureFileOf(load), TextEncoding::Ansi)) >= 0;
}

/// «В базу» with the staff base loaded: from the command to the item being found. Each round
/// updates one item of a capture file of 1,000 (read, merged and written, atomically and
/// synced), reads the capture file into the combined base and looks the item up as the lore
/// view and the item table do. The staff base is never read again.
void registerCapture(const SuiteConfig &config, int items)
{
    const QString n = QString::number(items);
    add(config, u"capture/update_and_find/"_s + n, [items](benchmark::State &state) {
        const StaffBaseLoad &load = loadedBase(items);
        QTemporaryDir dir;
        const QString path = dir.filePath(captureFileName.toString());
        if (!writeCaptureFile(load, path)) {
            state.SkipWithError("the capture file could not be written");
            return;
        }
        CombinedBase base;
        base.setStaffBase(load.lines, load.index);
        base.setCaptureText(readCaptureFileText(path));
        const QStringList names = spreadNames(load.index, capturedItemCount, 7);
        qsizetype round = 0;
        for (auto _ : state) {
            const QString &name = names.at(round % names.size());
            QStringList lines = staffRecordNamed(load.lines, name);
            lines.append(u"заряды %1"_s.arg(++round + 1));
            const CaptureOutcome result = captureRecords(
                path, {{name, lines}},
                [&load](QStringView item) { return staffRecordNamed(load.lines, item); });
            base.setCaptureText(result.fileText);
            const QStringList lore = CollectLoreLines(name, base);
            const qsizetype row = base.index().find(name);
            if (lore.size() != lines.size() || row < 0) {
                state.SkipWithError("the captured item was not found");
                break;
            }
            benchmark::DoNotOptimize(base.index().level(row));
        }
    })->Unit(benchmark::kMillisecond);
    // One paste of 2,000 identified items into a capture file of 1,000: 1,000 of them new, the
    // other 1,000 updates of captured items; read, merged and written once, then taken up.
    add(config, u"capture/paste_2000/"_s + n, [items](benchmark::State &state) {
        const StaffBaseLoad &load = loadedBase(items);
        QTemporaryDir dir;
        const QString path = dir.filePath(captureFileName.toString());
        // The first 1,000 names are those of the capture file.
        QList<IdentifiedRecord> paste;
        for (const QString &name : spreadNames(load.index, 2 * capturedItemCount, 7)) {
            QStringList lines = staffRecordNamed(load.lines, name);
            if (!lines.isEmpty())
                paste.append({name, lines + QStringList{u"заряды 2"_s}});
        }
        CombinedBase base;
        base.setStaffBase(load.lines, load.index);
        for (auto _ : state) {
            state.PauseTiming();
            QFile::remove(writtenRecordsPath(path));
            const bool written = writeCaptureFile(load, path);
            state.ResumeTiming();
            if (!written) {
                state.SkipWithError("the capture file could not be written");
                break;
            }
            const CaptureOutcome result = captureRecords(path, paste, [&load](QStringView item) {
                return staffRecordNamed(load.lines, item);
            });
            base.setCaptureText(result.fileText);
            benchmark::DoNotOptimize(base.index().size());
        }
        state.counters["records"] = double(paste.size());
    })->Unit(benchmark::kMillisecond);
    add(config, u"capture/combine_and_find/"_s + n, [items](benchmark::State &state) {
        const StaffBaseLoad &load = loadedBase(items);
        const QString text = captureFileOf(load);
        const QString name = spreadNames(load.index, capturedItemCount, 7).constLast();
        CombinedBase base;
        base.setStaffBase(load.lines, load.index);
        for (auto _ : state) {
            base.setCaptureText(text);
            benchmark::DoNotOptimize(CollectLoreLines(name, base));
            benchmark::DoNotOptimize(base.index().find(name));
        }
    })->Unit(benchmark::kMillisecond);
}

/// The two bases of the merge benchmarks: the staff base as the player's, and a copy of it in
/// which one item in twenty differs, as a clan's base would after a while: a third of those
/// changed (a line of the record), a third deleted, and a third with a new item after them.
struct MergeBases
{
    QString mine;
    QString theirs;
};

const MergeBases &mergeBasesOf(int items)
{
    static std::map<int, MergeBases> cache;
    auto it = cache.find(items);
    if (it != cache.end())
        return it->second;
    MergeBases bases;
    bases.mine = decodeText(baseBytes(items)).text;
    const TreePadText treePad(bases.mine);
    QList<TextEdit> edits;
    const QList<TreePadNode> &nodes = treePad.nodes();
    for (qsizetype k = 1; k < nodes.size(); ++k) {
        const TreePadNode &node = nodes.at(k);
        switch (k % 60) {
        case 0: edits.append({node.textEnd, 0, u"Заряды: 3\r\n"_s}); break;
        case 20: edits.append({node.start, node.end - node.start, QString()}); break;
        case 40:
            edits.append(
                {node.end, 0,
                 treePadNodeText(
                     u"новый предмет %1"_s.arg(k), u"1",
                     {u"Предмет 'новый предмет %1', Тип предмета: Свет"_s.arg(k), u"Вес: 2"_s})});
            break;
        default: break;
        }
    }
    bases.theirs = withEdits(bases.mine, edits);
    return cache.emplace(items, std::move(bases)).first->second;
}

/// Merging a clan's base into the staff base: worked out three ways (the stored copy is the
/// staff base as it is: only they changed anything), then applied with every default choice.
void registerMerge(const SuiteConfig &config, int items)
{
    const QString n = QString::number(items);
    add(config, u"merge/plan/"_s + n, [items](benchmark::State &state) {
        const MergeBases &bases = mergeBasesOf(items);
        qsizetype offered = 0;
        for (auto _ : state) {
            const MergePlan plan = planMerge(bases.mine, bases.theirs, QStringView(bases.mine), {});
            offered = plan.items.size();
            benchmark::DoNotOptimize(offered);
        }
        state.counters["offered"] = double(offered);
    })->Unit(benchmark::kMillisecond);
    add(config, u"merge/apply/"_s + n, [items](benchmark::State &state) {
        const MergeBases &bases = mergeBasesOf(items);
        const MergePlan plan = planMerge(bases.mine, bases.theirs, QStringView(bases.mine), {});
        QList<MergeChoice> choices;
        for (const MergeItem &item : plan.items)
            choices.append(item.choice);
        for (auto _ : state) {
            const MergeResult result = applyMerge(bases.mine, bases.theirs, plan, choices, {});
            if (!result.changesText) {
                state.SkipWithError("the merge changed nothing");
                break;
            }
            benchmark::DoNotOptimize(result.text.size());
        }
        state.counters["offered"] = double(plan.items.size());
    })->Unit(benchmark::kMillisecond);

    // The same merge from the files on disk, as «Объединить базы» runs it: the preview's
    // reading (both bases, the stored copy, decoding, the plan) and the write (the backup, the
    // staff base written atomically, the stored copy). `first`: no stored copy yet, every
    // difference a conflict; `again`: the stored copy is the player's base as merged last time.
    for (const bool again : {false, true}) {
        const QString kind = again ? u"again/"_s : u"first/"_s;
        const auto folderFor = [items, again](QTemporaryDir &dir) {
            const MergeBases &bases = mergeBasesOf(items);
            const QByteArray &mine = baseBytes(items);
            const QByteArray theirs = encodeText(bases.theirs, decodeText(mine).encoding);
            const QString base = dir.filePath(u"staff.hjt"_s);
            const QString other = dir.filePath(u"clan.hjt"_s);
            const QString work = dir.filePath(u"work"_s);
            QDir().mkpath(work);
            const auto write = [](const QString &path, const QByteArray &bytes) {
                QFile file(path);
                return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
            };
            bool written = write(base, mine) && write(other, theirs);
            if (again) {
                QDir().mkpath(QFileInfo(storedCopyPath(work, other)).path());
                written = written && write(storedCopyPath(work, other), mine);
            }
            return written ? QStringList{base, other, work} : QStringList{};
        };
        add(config, u"merge/prepare_files/"_s + kind + n, [folderFor](benchmark::State &state) {
            QTemporaryDir dir;
            const QStringList paths = folderFor(dir);
            if (paths.isEmpty()) {
                state.SkipWithError("the bases could not be written");
                return;
            }
            for (auto _ : state) {
                const PreparedMerge prepared = prepareMerge(paths[0], paths[1], paths[2], false);
                benchmark::DoNotOptimize(prepared.plan.items.size());
            }
        })->Unit(benchmark::kMillisecond);
        add(config, u"merge/write_files/"_s + kind + n,
            [folderFor, items](benchmark::State &state) {
                QTemporaryDir dir;
                const QStringList paths = folderFor(dir);
                if (paths.isEmpty()) {
                    state.SkipWithError("the bases could not be written");
                    return;
                }
                const QByteArray &mine = baseBytes(items);
                for (auto _ : state) {
                    state.PauseTiming();
                    QFile base(paths[0]);
                    if (!base.open(QIODevice::WriteOnly) || base.write(mine) != mine.size()) {
                        state.SkipWithError("the staff base could not be put back");
                        break;
                    }
                    base.close();
                    const PreparedMerge prepared = prepareMerge(paths[0], paths[1], paths[2],
                                                                false);
                    QList<MergeChoice> choices;
                    // A first merge keeps mine in every conflict by default: the clan's
                    // records are taken there, as a player taking the clan's base would.
                    for (const MergeItem &item : prepared.plan.items)
                        choices.append(item.group == MergeGroup::Conflict
                                               && item.choices.contains(MergeChoice::TakeTheirs)
                                           ? MergeChoice::TakeTheirs
                                           : item.choice);
                    state.ResumeTiming();
                    const MergeStep step = writeMerge(prepared, choices, paths[2]);
                    benchmark::DoNotOptimize(step.baseAfter.size());
                }
            })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

void registerCoreBenchmarks(const SuiteConfig &config)
{
    for (int items : config.sizes)
        registerLoad(config, items);
    for (int items : config.sizes) {
        registerLore(config, items);
        registerSearches(config, items);
        registerCapture(config, items);
        registerMerge(config, items);
    }
    if (!config.sizes.isEmpty())
        registerListWork(config, config.sizes.last());
}

} // namespace bench
