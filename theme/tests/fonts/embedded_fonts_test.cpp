/*
 * Registers fonts held in the program's memory with Qt's font database and checks that each is
 * then offered under the expected family, style, weight and slant. Two tests pair a list of font
 * files with a table of faces by position, so list and table must keep the same order. The alias
 * test loads the fonts itself before it registers the aliases and asks Qt what each offered name
 * resolves to. The last test bypasses the database and reads the icon font's character map
 * directly. The fixture keeps one QGuiApplication alive for the whole suite, which Qt's font
 * classes depend on.
 */
#include "fonts/embedded_fonts.hpp"

#include "fonts/family_aliases.hpp"
#include "icons/icon_font.hpp"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace tarvex_theme::fonts {
namespace {

// The returned array points at the file's own bytes without copying them, so the storage behind
// `file.bytes` must outlive the array and its shared copies.
QByteArray bytes_of(const FontFile& file) {
    return QByteArray::fromRawData(file.bytes.data(), static_cast<qsizetype>(file.bytes.size()));
}

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class EmbeddedFontsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Qt permits one application object at a time, so an existing one is used as it is.
        // `application_` then stays null and the reset at teardown does nothing.
        if (QCoreApplication::instance()) return;
        // QGuiApplication keeps referring to `argc` and `argv` after its constructor returns.
        // Static storage keeps them valid for as long as the application lives.
        static int argc = 1;
        static char name[] = "tarvex_theme_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Ends the application with the suite instead of leaving it to the destruction of statics at
    // program exit.
    static void TearDownTestSuite() { application_.reset(); }

    static inline std::unique_ptr<QGuiApplication> application_;
};

struct Face {
    const char* family;
    const char* style;
    int weight;
    bool italic;
};

/// Loads `file` and checks that the font database then offers `face`. A file may declare a
/// second, legacy family name ("Fira Mono Medium"); the family it is listed under comes first.
void expect_loads_as(const FontFile& file, const Face& face) {
    EXPECT_EQ(file.family, face.family);
    const int id = QFontDatabase::addApplicationFontFromData(bytes_of(file));
    // A failed ASSERT returns from this helper only, not from the test that called it, so the
    // caller's loop goes on with the next font.
    ASSERT_NE(id, -1);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    ASSERT_FALSE(families.isEmpty());
    EXPECT_EQ(families.front(), face.family);
    EXPECT_TRUE(QFontDatabase::styles(face.family).contains(face.style))
        << QFontDatabase::styles(face.family).join(",").toStdString();
    EXPECT_EQ(QFontDatabase::weight(face.family, face.style), face.weight);
    EXPECT_EQ(QFontDatabase::italic(face.family, face.style), face.italic);
}

TEST_F(EmbeddedFontsTest, EveryProgramFontLoadsWithItsFamilyAndFace) {
    constexpr Face kFaces[] = {
        {"Geist", "Regular", QFont::Normal, false},
        {"Geist Mono", "Regular", QFont::Normal, false},
        {"bootstrap-icons", "Regular", QFont::Normal, false},
        {"Monaspace Argon", "Regular", QFont::Normal, false},
        {"Monaspace Krypton", "Regular", QFont::Normal, false},
        {"Monaspace Neon", "Regular", QFont::Normal, false},
        {"Monaspace Radon", "Regular", QFont::Normal, false},
        {"Monaspace Xenon", "Regular", QFont::Normal, false},
        {"Courier Prime", "Regular", QFont::Normal, false},
        {"Courier Prime", "Bold", QFont::Bold, false},
        {"Courier Prime", "Italic", QFont::Normal, true},
        {"Courier Prime", "Bold Italic", QFont::Bold, true},
        {"Departure Mono", "Regular", QFont::Normal, false},
        {"Fira Mono", "Regular", QFont::Normal, false},
        {"Fira Mono", "Medium", QFont::Medium, false},
        {"Fira Mono", "Bold", QFont::Bold, false},
        {"Lilex", "Regular", QFont::Normal, false},
        {"VT323", "Regular", QFont::Normal, false},
    };
    const auto files = program_fonts();
    // The loop uses one index for both sequences; stopping here on a length mismatch keeps
    // `kFaces[i]` within bounds.
    ASSERT_EQ(files.size(), std::size(kFaces));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(::testing::Message()
                     << "font " << i + 1 << " " << kFaces[i].family << " " << kFaces[i].style);
        expect_loads_as(files[i], kFaces[i]);
    }
}

// Light and Bold must be listed as styles of the same Geist family that holds the regular face,
// each with its own weight.
TEST_F(EmbeddedFontsTest, InterfaceWeightsAreRealGeistFaces) {
    constexpr Face kFaces[] = {{"Geist", "Light", QFont::Light, false},
                               {"Geist", "Bold", QFont::Bold, false}};
    const auto files = interface_weight_fonts();
    ASSERT_EQ(files.size(), std::size(kFaces));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(kFaces[i].style);
        expect_loads_as(files[i], kFaces[i]);
    }
}

TEST_F(EmbeddedFontsTest, OfferedFamiliesResolveToTheirPackagedFaces) {
    for (const FontFile& file : program_fonts()) {
        // An alias can only resolve to a packaged family that is loaded. Loading here keeps the
        // test independent of whether the others ran first.
        QFontDatabase::addApplicationFontFromData(bytes_of(file));
    }
    register_family_aliases();
    // Pins the count as well, because an empty alias list would let the loop below pass without
    // checking anything.
    ASSERT_EQ(family_aliases().size(), 5u);
    for (const FamilyAlias& alias : family_aliases()) {
        SCOPED_TRACE(alias.offered);
        // QFontInfo reports the family Qt actually matched, whereas QFont itself would just repeat
        // the name that was requested.
        EXPECT_EQ(QFontInfo(QFont(qstring(alias.offered))).family(), qstring(alias.packaged));
    }
}

TEST_F(EmbeddedFontsTest, IconFontHoldsEveryNamedGlyph) {
    // The index relies on the icon font being third in the list; the family check on the next line
    // catches a reordering.
    const FontFile& icons = program_fonts()[2];
    ASSERT_EQ(icons.family, icons::kIconFontFamily);
    const QRawFont face(bytes_of(icons), 16);
    ASSERT_TRUE(face.isValid());
    for (char32_t glyph : {icons::kArrowClockwise, icons::kArrowCounterclockwise,
                           icons::kArrowRepeat,    icons::kAt,
                           icons::kBoundingBox,    icons::kChevronDown,
                           icons::kChevronRight,   icons::kChevronUp,
                           icons::kCloudCheck,     icons::kCloudUpload,
                           icons::kCursor,         icons::kExclamationTriangle,
                           icons::kFolderPlus,     icons::kFonts,
                           icons::kLightning,      icons::kLockFill,
                           icons::kPencil,         icons::kPersonDash,
                           icons::kPlusSquare,     icons::kSearch,
                           icons::kSlashCircle,    icons::kToggleOff,
                           icons::kToggleOn,       icons::kUnlock,
                           icons::kPlusLg,         icons::kDpad,
                           icons::kCrosshair,      icons::kTrash3,
                           icons::kDatabase}) {
        SCOPED_TRACE(static_cast<unsigned>(glyph));
        EXPECT_TRUE(face.supportsCharacter(static_cast<uint>(glyph)));
    }
    // A plain letter must be absent, which shows that the lookups above do not succeed for just
    // any character.
    EXPECT_FALSE(face.supportsCharacter(uint{'A'}));
    // The glyph comes back as UTF-8 text, here three bytes for a single code point.
    EXPECT_EQ(icons::icon_text(icons::kPencil), "\xEF\x93\x8B");
}

} // namespace
} // namespace tarvex_theme::fonts
