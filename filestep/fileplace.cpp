#include "filestep/fileplace.h"

#include "text/error.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void failToCreate(const QString &path, const QString &reason)
{
    throw TarnError(cannotCreateFileMessage(path, reason));
}

#ifdef Q_OS_UNIX
QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}
#endif

#ifdef Q_OS_WIN
std::wstring nativeName(const QString &path)
{
    return QString(path).replace(u'/', u'\\').toStdWString();
}

/// Another program holding the file open without sharing it: worth a few more tries, as the
/// outliner lets go of the file a moment later.
bool isPassingLock(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
        || error == ERROR_ACCESS_DENIED;
}

/// MoveFileExW, tried again for a while when another program holds a file open.
bool moveFile(const QString &from, const QString &to, DWORD flags, DWORD *error)
{
    constexpr int kTries = 20;
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(nativeName(from).c_str(), nativeName(to).c_str(),
                        flags | MOVEFILE_WRITE_THROUGH))
            return true;
        *error = GetLastError();
        if (!isPassingLock(*error) || attempt + 1 == kTries)
            return false;
        QThread::msleep(25);
    }
}

QString windowsReason(DWORD error)
{
    return qt_error_string(int(error));
}
#endif

/// The reason for a failed write: the file's own, or the system's words for `error`.
QString writeFailureReason(const QFile &file, int error)
{
#ifdef Q_OS_UNIX
    if (error != 0)
        return qt_error_string(error);
#else
    Q_UNUSED(error);
#endif
    return file.errorString();
}

} // namespace

namespace {

/// A fast 128-bit digest of bytes, fed piece by piece: two lanes of 64-bit multiply and
/// rotate over eight bytes at a time, the length folded in at the end. It tells a file changed
/// by another program from the one read (chance, not an adversary, is what it guards against),
/// at the speed of reading the file from memory.
class FastDigest
{
public:
    void add(QByteArrayView bytes)
    {
        const char *p = bytes.data();
        qsizetype n = bytes.size();
        m_size += n;
        // Bytes left over from the last piece first, to keep eight-byte words whole.
        while (m_pendingCount > 0 && m_pendingCount < 8 && n > 0) {
            m_pending[m_pendingCount++] = *p++;
            --n;
        }
        if (m_pendingCount == 8) {
            mix(load(m_pending));
            m_pendingCount = 0;
        }
        for (; n >= 8; p += 8, n -= 8)
            mix(load(p));
        while (n > 0) {
            m_pending[m_pendingCount++] = *p++;
            --n;
        }
    }
    QByteArray result() const
    {
        quint64 a = m_a;
        quint64 b = m_b;
        if (m_pendingCount > 0) {
            char last[8] = {};
            std::memcpy(last, m_pending, size_t(m_pendingCount));
            const quint64 word = load(last);
            a = round(a, word);
            b = round(b, word ^ 0x9E3779B97F4A7C15ULL);
        }
        a = finish(a ^ quint64(m_size));
        b = finish(b + quint64(m_size) * 0xC2B2AE3D27D4EB4FULL);
        QByteArray out(16, Qt::Uninitialized);
        std::memcpy(out.data(), &a, 8);
        std::memcpy(out.data() + 8, &b, 8);
        return out;
    }

private:
    static quint64 load(const char *p)
    {
        quint64 word;
        std::memcpy(&word, p, 8);
        return word;
    }
    static quint64 round(quint64 lane, quint64 word)
    {
        lane ^= word * 0x87C37B91114253D5ULL;
        lane = (lane << 31) | (lane >> 33);
        return lane * 0x4CF5AD432745937FULL + 0x52DCE729;
    }
    static quint64 finish(quint64 x)
    {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDULL;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ULL;
        return x ^ (x >> 33);
    }
    void mix(quint64 word)
    {
        m_a = round(m_a, word);
        m_b = round(m_b ^ 0x9E3779B97F4A7C15ULL, word + m_a);
    }

    quint64 m_a = 0x6A09E667F3BCC908ULL;
    quint64 m_b = 0xBB67AE8584CAA73BULL;
    qint64 m_size = 0;
    char m_pending[8] = {};
    int m_pendingCount = 0;
};

} // namespace

FileDigest digestOf(QByteArrayView bytes)
{
    FastDigest digest;
    digest.add(bytes);
    return FileDigest{bytes.size(), digest.result()};
}

std::optional<FileDigest> digestOfFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TarnError(cannotOpenFileMessage(path, file.errorString()));
    FastDigest hash;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    qint64 size = 0;
    for (;;) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0)
            throw TarnError(cannotOpenFileMessage(path, file.errorString()));
        if (got == 0)
            break;
        hash.add(QByteArrayView(piece.constData(), qsizetype(got)));
        size += got;
    }
    return FileDigest{size, hash.result()};
}

void writeNewFile(const QString &path, QByteArrayView bytes, const QString &model)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::NewOnly))
        failToCreate(path, file.errorString());
    auto fail = [&](const QString &reason) {
        file.close();
        QFile::remove(path);
        failToCreate(path, reason);
    };
    qsizetype done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        const int error = errno;
        if (written <= 0)
            fail(writeFailureReason(file, error != 0 ? error : EIO));
        done += qsizetype(written);
    }
#ifdef Q_OS_UNIX
    if (!model.isEmpty()) {
        struct stat info;
        if (::stat(nativeName(model).constData(), &info) == 0) {
            // The owner can be given only by an administrator; an ordinary player owns both.
            if (::geteuid() == 0 && ::fchown(file.handle(), info.st_uid, info.st_gid) != 0)
                fail(qt_error_string(errno));
            if (::fchmod(file.handle(), info.st_mode & 07777) != 0)
                fail(qt_error_string(errno));
        }
    }
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP)
        fail(qt_error_string(errno));
#else
    // Through the C library's number of the file, where Qt gives one.
    const intptr_t native = file.handle() >= 0 ? _get_osfhandle(file.handle()) : -1;
    if (native != -1 && !FlushFileBuffers(reinterpret_cast<HANDLE>(native)))
        fail(windowsReason(GetLastError()));
#endif
    file.close();
    if (file.error() != QFileDevice::NoError)
        fail(file.errorString());
#ifdef Q_OS_WIN
    // The read-only mark of the old file stays on the new one.
    if (!model.isEmpty() && QFileInfo::exists(model))
        QFile::setPermissions(path, QFile::permissions(model));
#endif
}

void replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    if (::rename(nativeName(from).constData(), nativeName(to).constData()) != 0)
        failToCreate(to, qt_error_string(errno));
#else
    DWORD error = 0;
    if (!moveFile(from, to, MOVEFILE_REPLACE_EXISTING, &error))
        failToCreate(to, windowsReason(error));
#endif
}

bool moveAside(const QString &path, const QString &aside)
{
#ifdef Q_OS_UNIX
    if (::rename(nativeName(path).constData(), nativeName(aside).constData()) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    failToCreate(path, qt_error_string(errno));
#else
    DWORD error = 0;
    if (moveFile(path, aside, MOVEFILE_REPLACE_EXISTING, &error))
        return true;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return false;
    failToCreate(path, windowsReason(error));
#endif
}

bool putInUnlessTaken(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    const QByteArray source = nativeName(from);
    const QByteArray target = nativeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        failToCreate(to, qt_error_string(errno));
    // A file system without the no-replace rename: a second name made by a hard link, which
    // also refuses a name that is taken, then the first name dropped.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        failToCreate(to, qt_error_string(errno));
    // Nor links (a FAT memory stick): a look, then the rename; a save landing between the two
    // is the one moment left.
    struct stat info;
    if (::lstat(target.constData(), &info) == 0)
        return false;
    if (::rename(source.constData(), target.constData()) != 0)
        failToCreate(to, qt_error_string(errno));
    return true;
#else
    DWORD error = 0;
    if (moveFile(from, to, 0, &error))
        return true;
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    failToCreate(to, windowsReason(error));
#endif
}

void syncFolderOf(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray folder = nativeName(QFileInfo(path).absolutePath());
    const int handle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    ::fsync(handle); // a file system that cannot sync a folder keeps its names as it can
    ::close(handle);
#else
    Q_UNUSED(path); // MOVEFILE_WRITE_THROUGH has written the names through
#endif
}

QString permissionDeniedReason()
{
#ifdef Q_OS_UNIX
    return qt_error_string(EACCES);
#else
    return windowsReason(ERROR_ACCESS_DENIED);
#endif
}
