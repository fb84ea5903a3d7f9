/*
 * Checks two separate jobs of one class: reading a version record out of a program file, and
 * reporting figures about the machine. The test program is its own sample, both whole and cut into
 * damaged pieces that must leave the caller's record unchanged. Most machine figures differ from
 * host to host, so they are checked by bounds and by their relation to each other.
 */
#include "reader/widgets/api_thing.h"

#include "platform/testsupport/test_env.h"
#include "reader/widgets/props_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace widgets {
namespace {

TEST(ApiThing, ReadsTheVersionBlockOfItsOwnProgram) {
    const TtvAPIThing thing;
    TVSFixedFileInfo record;
    TtvAPIThing::ReadVersionInfo(QCoreApplication::applicationFilePath(), record);
    EXPECT_EQ(record.dwSignature, 0xFEEF04BDu);
    // Major sits in the upper 16 bits and minor in the lower, so 2.5 would be 0x00020005.
    EXPECT_EQ(record.dwFileVersionMS, (std::uint32_t(TARN_VERSION_MAJOR) << 16) | TARN_VERSION_MINOR);
    EXPECT_EQ(record.dwFileVersionLS >> 16, std::uint32_t(TARN_VERSION_RELEASE));
    EXPECT_EQ(record.dwProductVersionMS, record.dwFileVersionMS);
    EXPECT_EQ(record.dwFileType, 1u);
}

TEST(ApiThing, FilesWithoutVersionBlockLeaveTheRecordAlone) {
    const QDir dir(testsupport::scratchDir());
    QFile self(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray program = self.readAll();
    QByteArray noSectionTable = program.left(0x40);
    noSectionTable[0x28] = char(0xF0);  // section table far beyond the end of the file
    // Bytes 0x28 to 0x2F of a 64-bit ELF header hold the table's offset, lowest byte first; 0x7F
    // on top makes it huge yet still positive as a signed number.
    noSectionTable[0x2F] = char(0x7F);
    const struct {
        const char* name;
        QByteArray content;
    } files[] = {
        {"plain.txt", "just some text\n"},
        {"empty.bin", ""},
        {"head.bin", program.left(0x40)},  // the ELF header alone
        {"cut.bin", program.left(program.size() / 2)},
        {"far.bin", noSectionTable},
    };
    for (const auto& f : files) {
        QFile out(dir.filePath(f.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.content);
        out.close();
        TVSFixedFileInfo record;
        // Non-zero marks, so that a reader which clears the record before giving up fails here as
        // well.
        record.dwSignature = 7;
        record.dwFileVersionMS = 8;
        TtvAPIThing::ReadVersionInfo(out.fileName(), record);
        EXPECT_EQ(record.dwSignature, 7u) << f.name;
        EXPECT_EQ(record.dwFileVersionMS, 8u) << f.name;
    }
    // A fresh record has signature 0, and a file that does not exist must leave it so.
    TVSFixedFileInfo record;
    TtvAPIThing::ReadVersionInfo(dir.filePath("missing.exe"), record);
    EXPECT_EQ(record.dwSignature, 0u);
}

TEST(ApiThing, MachineFactsAreReadable) {
    const TtvAPIThing thing;
    // Memory figures are 64-bit: a machine with more than 4 GiB must not wrap.
    const auto property = TPropInfoList(&thing).Find("dwTotalPhys");
    ASSERT_TRUE(property.has_value());
    EXPECT_EQ(property->metaType().id(), QMetaType::LongLong);
    EXPECT_GT(thing.dwTotalPhys(), 0);
    EXPECT_LE(thing.dwAvailPhys(), thing.dwTotalPhys());
    EXPECT_GE(thing.dwMemoryLoad(), 0);
    EXPECT_LE(thing.dwMemoryLoad(), 100);
    EXPECT_LT(thing.dwAvailVirtual(), thing.dwTotalVirtual());
    EXPECT_GT(thing.PageSize(), 0);
    EXPECT_GE(thing.NumberOfProcessors(), 1);
    EXPECT_EQ(thing.LogicalDrives(), "");
    EXPECT_EQ(thing.WindowsDirectory(), "");
    EXPECT_TRUE(QRegularExpression("^Windows NT Version \\d+\\.\\d+\\r\\n \\(Build \\d+: .+\\)$")
                    .match(thing.OSVersion())
                    .hasMatch())
        << thing.OSVersion().toStdString();
    EXPECT_FALSE(thing.LocalTime().isEmpty());
}

}  // namespace
}  // namespace widgets
