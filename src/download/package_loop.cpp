#include "download/package_loop.h"

#include "checksum/crc16.h"

namespace quav {

bool SendPackages(SendSession& session, ImageSource& image, const PackageLoop& loop)
{
    session.ImageStarts();
    const std::uint64_t size = image.size();
    const std::uint64_t wholePackages = size - size % loop.packageSize;
    std::uint64_t sent = 0;
    session.Told();
    while (sent < size) {
        const bool inPackages = sent < wholePackages;
        const std::span<const std::uint8_t> next = image.Next(inPackages ? loop.packageSize : 1);
        if (next.empty())
            return session.FileFailed(image.error());
        // The last bytes go out only while the file is still the version the
        // send began with: a file changed part of the way is never finished.
        if (sent + next.size() == size && !image.EndsHere())
            return session.FileFailed(image.error());
        // A printer that closed its side part of the way is told before the
        // file's end, never counted as having been handed all of it.
        if (sent + next.size() == size && !session.LastBytesNext())
            return false;
        if (loop.crc)
            *loop.crc = Crc16Update(*loop.crc, next);
        sent += next.size();
        if (inPackages) {
            const bool firstPackage = sent == loop.packageSize;
            if (firstPackage && loop.firstPackageByteByByte) {
                for (std::uint8_t byte : next)
                    if (!session.WriteByte(byte))
                        return false;
            } else if (!session.Write(next.data(), next.size())) {
                return false;
            }
            if (loop.askAfterPackage && !session.GoOn())
                return false;
        } else {
            if (!session.WriteByte(next[0]))
                return false;
            if (loop.askAfterTailByte && !session.GoOn())
                return false;
        }
        if (!session.Stepped())
            return false;
    }
    // An empty file has no last byte: it is checked before the closing bytes.
    if (size == 0 && !image.EndsHere())
        return session.FileFailed(image.error());
    return true;
}

}  // namespace quav
