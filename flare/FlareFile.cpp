#include "flare/FlareFile.h"

#include "flare/FlareStreams.h"
#include "flare/FlareWriter.h"

#include <fstream>
#include <system_error>

bool writeFlareFile(const QFFlareRecord& flare, const std::filesystem::path& path)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        FlareStreamWriter out{file, file.good()};
        if (!writeFlare(flare, out) || !file.flush()) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return !error;
}
