// The page "敵変更" in the real main window: its sub-tabs and controls, the lists an opened
// image fills, reading an enemy, the picture, copying one enemy onto another, the checks of
// "適用" and an apply compared byte for byte with the image expected.

#include <chrono>
#include <iostream>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QStatusBar>
#include <QTest>

#include "../enemy/EnemyTestSupport.h"
#include "MainWindowFixture.h"
#include "app/EnemyPage.h"
#include "enemy/ApplyEnemy.h"
#include "enemy/EnemyGraphic.h"
#include "enemy/EnemyRecord.h"
#include "enemy/EnemyTables.h"
#include "graphics/GifCodec.h"
#include "rom/FileIo.h"
#include "rom/RomIdentification.h"
#include "rom/RomImageEdit.h"
#include "support/BrokenGifs.h"
#include "support/ByteCompare.h"
#include "support/RomImageBuilder.h"

namespace varn::test {
namespace {

QString Numbered(const char* prefix, int number)
{
    return QString::fromLatin1(prefix) + QString::number(number);
}

// The enemy read in these tests, 0x145 of the expansion, and its neighbour.
constexpr int kEnemy = 0x145;
constexpr int kOtherEnemy = 0x146;

// The record of kEnemy: patterns 0x120 and 0x031, two armours 0x60, expansion weapon and
// shield.
EnemyRecord ReadRecord()
{
    EnemyRecord record = SampleRecord();
    record.equipment = {0x08, 0x4F, 0x50, 0x60, 0x60};
    return record;
}

// An expanded image of the game with what the page shows of enemies kEnemy and kOtherEnemy.
Bytes PageImage(std::size_t size = RomImageBuilder::kExpandedSize)
{
    Bytes image = EnemyImage(size);
    Put(image, EnemyNameOffset(0), GameText("スライム", 8));
    Put(image, EnemyRecordOffset(0), SerializeEnemyRecord(ReadRecord()));
    // Armour 0x60: 100 against slash to shot, 40 against the elements with heat halved;
    // stun and poison, recovery element 3 with water, automatic recovery.
    Put(image, ArmourDataOffset(0x60), Bytes{100, 0x00, 40, 0x82, 0x03, 0, 0x0B, 0, 0x40});
    Put(image, ActionPatternOffset(0x031), Bytes{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17});
    if (size <= RomImageBuilder::kPlainSize)
        return image;

    // The first enemy, read at opening, drops items of the list.
    Put(image, EnemyDropsOffset(0), Bytes{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0xFF, 0x00, 5});
    Put(image, EnemyNameOffset(kEnemy), GameText("ゴブリン", 12));
    Put(image, EnemyNameOffset(kOtherEnemy), GameText("オーク", 12));
    Put(image, EnemyRecordOffset(kEnemy), SerializeEnemyRecord(ReadRecord()));
    Put(image, EquipmentHighBitsOffset(kEnemy), Bytes{0xA0});
    EnemyRecord other = ReadRecord();
    other.hp = 777;
    other.race = 2;
    Put(image, EnemyRecordOffset(kOtherEnemy), SerializeEnemyRecord(other));
    Put(image, EquipmentHighBitsOffset(kOtherEnemy), Bytes{0x00});
    Put(image, ItemNameOffset(0x108), GameText("ホノオノケン", 12));
    Put(image, EnemyTechniqueNameOffset(0x101), GameText("メテオ", 10));
    Put(image, ActionPatternOffset(0x120), Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    Put(image, TechniqueHighBitsOffset(0x120), Bytes{0x01});
    Put(image, TechniqueHighBitsOffset(0x031), Bytes{0x80});
    Put(image, EnemyDropsOffset(kEnemy), Bytes{0x08, 0x01, 0xFD, 0x00, 0xFF, 0x00, 0xFC, 0x01, 44});
    for (int slot = 0; slot < kTwoAttackSlotCount; ++slot)
        Put(image, TwoAttackSlotOffset(slot), Bytes{0xFF, 0xFF});
    Put(image, TwoAttackSlotOffset(5), Bytes{0x45, 0x01});
    Put(image, GraphicRecordOffsetEntry(kEnemy), Bytes{0x23, 0x01});
    Put(image, GraphicRecordOffsetEntry(kOtherEnemy), Bytes{0x29, 0x01});
    return image;
}

// A 16 × 16 picture, colour 0 but for pixel (0, 0) in colour 1; colour i is (8i, 0, 0), the
// SNES colour i.
GifImage SmallPicture()
{
    GifImage picture = BlankPicture(16, 16);
    for (int i = 0; i < 16; ++i)
        picture.colors[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(8 * i), 0, 0};
    picture.frames.front().setPixel(0, 0, 1);
    return picture;
}

class EnemyPageTest : public MainWindowFixture {
protected:
    // The window on the page "敵変更" with `image` open.
    void openPage(const Bytes& image, std::optional<std::string_view> settings = std::nullopt)
    {
        romPath = dir.write("game.smc", image);
        createWindow(settings);
        control<QTabWidget>("PageControl1")->setCurrentIndex(3);
        showActive();
        window->OpenRomImage(app::ToQString(romPath));
        ASSERT_EQ(text("Edit65"), app::ToQString(romPath));
    }

    QComboBox* box(const char* name) const { return control<QComboBox>(name); }
    QComboBox* box(const QString& name) const { return box(name.toLatin1().constData()); }
    QCheckBox* tick(const char* name) const { return control<QCheckBox>(name); }
    QLineEdit* field(const char* name) const { return control<QLineEdit>(name); }

    // Selects an item as the user does, running the box's change handler.
    void choose(QComboBox* target, int index)
    {
        target->setCurrentIndex(index);
        emit target->activated(index);
    }
    void choose(const char* name, int index) { choose(box(name), index); }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto& message : dialogs->messages)
            texts << message.text;
        return texts;
    }

    Bytes romBytes() const { return ReadFileBytes(romPath); }

    void apply() { control<QPushButton>("Button16")->click(); }

    QString tabCaption() const
    {
        auto* pages = control<QTabWidget>("PageControl1");
        return pages->tabText(pages->indexOf(control("TabSheet14Scroll")));
    }

    // Another program writes `bytes` at `offset` of the image, and the window notices.
    void writeFromElsewhere(std::size_t offset, const Bytes& bytes)
    {
        const Status written = ChangeRomImage(romPath, [&](RomStream& image) {
            return image.writeAt(offset, bytes) ? Status{} : Status{Failure{"write"}};
        });
        ASSERT_TRUE(written.ok()) << written.message();
        // The window has noticed once what it last saw of the file is the file again.
        for (int i = 0; i < 200 && window->document().changedOnDisk(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(window->document().changedOnDisk());
    }

    std::filesystem::path romPath;
};

TEST_F(EnemyPageTest, FiveSubTabsWithTheirControlsAndDefaultsEachUnclipped)
{
    createWindow();
    auto* pages = control<QTabWidget>("PageControl1");
    pages->setCurrentIndex(3);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(pages->tabText(3), "敵変更");
    EXPECT_TRUE(pages->widget(3)->isAncestorOf(control("TabSheet14")));

    auto* sub = control<QTabWidget>("PageControl3");
    const QStringList captions = {"グラフィック", "ステータス", "装備", "行動パターン", "その他"};
    ASSERT_EQ(sub->count(), captions.size());
    EXPECT_EQ(sub->currentIndex(), 0);
    for (int i = 0; i < sub->count(); ++i) {
        EXPECT_EQ(sub->tabText(i), captions[i]);
        sub->setCurrentIndex(i);
        QApplication::processEvents();
        expectControlsUnclipped(window.get(), captions[i].toStdString());
        expectPagesUnscrolled(captions[i].toStdString());
    }

    struct Field {
        QString name;
        QString text;
        int maxLength; // 0: not limited
        bool readOnly;
    };
    std::vector<Field> fields = {
        {"Edit73", "名無しさん", 0, false},
        {"Edit85", "100", 5, false},
        {"Edit74", "400000", 6, false},
        {"Edit77", "", 0, true},
        {"Edit95", "", 0, true},
        {"Edit75", "0", 0, true},
        {"Edit76", "0", 0, true},
        {"Edit94", "0", 3, false},
    };
    for (int i = 78; i <= 84; ++i)
        fields.push_back({Numbered("Edit", i), "15", 2, false});
    for (int i = 86; i <= 89; ++i)
        fields.push_back({Numbered("Edit", i), "5", 2, false});
    for (int i : {66, 68, 72, 90, 96, 97, 100, 101})
        fields.push_back({Numbered("Edit", i), "0", 0, true});
    for (const Field& f : fields) {
        const auto* line = window->findChild<QLineEdit*>(f.name);
        ASSERT_NE(line, nullptr) << f.name.toStdString();
        EXPECT_EQ(line->text(), f.text) << f.name.toStdString();
        if (f.maxLength > 0) {
            EXPECT_EQ(line->maxLength(), f.maxLength) << f.name.toStdString();
        }
        EXPECT_EQ(line->isReadOnly(), f.readOnly) << f.name.toStdString();
    }

    // The fixed lists, with the game's names from the label data.
    const std::pair<const char*, int> counts[] = {
        {"ComboBox61", 8},  {"ComboBox62", 32}, {"ComboBox63", 21},
        {"ComboBox64", 8},  {"ComboBox32", 4},  {"ComboBox33", 5},
        {"ComboBox34", 21}, {"ComboBox35", 21}, {"ComboBox36", 21},
    };
    for (const auto& [name, count] : counts)
        EXPECT_EQ(box(name)->count(), count) << name;
    EXPECT_EQ(box("ComboBox61")->itemText(7), "【7】地相7");
    EXPECT_EQ(box("ComboBox62")->itemText(0x0C), "【0C】種族0C");
    EXPECT_EQ(box("ComboBox63")->itemText(20), "【1F】常に何もしない");
    EXPECT_EQ(box("ComboBox64")->itemText(5), "【A0】技6まで使用");
    EXPECT_EQ(box("ComboBox36")->itemText(0x0B), "【0B】ボス0B");
    EXPECT_EQ(box("ComboBox34")->itemText(19), "152");
    EXPECT_EQ(box("ComboBox34")->itemText(20), "");
    EXPECT_EQ(tick("CheckBox53")->text(), "地相7");
    // Without an image the lists read from it are empty and the two-attack list is disabled.
    EXPECT_EQ(box("ComboBox30")->count(), 0);
    EXPECT_FALSE(box("ComboBox65")->isEnabled());
    EXPECT_TRUE(tick("CheckBox30")->isChecked());
    for (int i = 34; i <= 54; ++i)
        EXPECT_FALSE(tick(Numbered("CheckBox", i).toLatin1().constData())->isEnabled()) << i;
}

// At the window's smallest size the page scrolls, and every control of every sub-tab can be
// brought into view.
TEST_F(EnemyPageTest, EveryControlIsReachableAtTheSmallestSize)
{
    createWindow();
    control<QTabWidget>("PageControl1")->setCurrentIndex(3);
    showActive();
    window->resize(window->minimumSize());
    QApplication::processEvents();
    ASSERT_EQ(window->size(), app::TForm1::smallestSize());
    auto* area = qobject_cast<QScrollArea*>(control<QTabWidget>("PageControl1")->widget(3));
    ASSERT_NE(area, nullptr);
    auto* sub = control<QTabWidget>("PageControl3");
    for (int i = 0; i < sub->count(); ++i) {
        sub->setCurrentIndex(i);
        QApplication::processEvents();
        for (QWidget* widget : area->widget()->findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->objectName().isEmpty() ||
                widget->objectName().startsWith(QLatin1String("qt_")))
                continue;
            // Scrolled as the user would: the control's top left to the view's top left.
            const QPoint at = widget->mapTo(area->widget(), QPoint(0, 0));
            area->horizontalScrollBar()->setValue(at.x());
            area->verticalScrollBar()->setValue(at.y());
            QApplication::processEvents();
            const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            const QRect room = area->viewport()->rect();
            if (widget->width() <= room.width() && widget->height() <= room.height())
                EXPECT_TRUE(room.contains(shown)) << widget->objectName().toStdString();
            else
                EXPECT_TRUE(room.contains(shown.topLeft())) << widget->objectName().toStdString();
        }
    }
}

TEST_F(EnemyPageTest, AnOpenedImageFillsTheListsOncePerListModel)
{
    openPage(PageImage());
    const std::pair<const char*, int> counts[] = {
        {"ComboBox30", 512}, {"ComboBox31", 397}, {"ComboBox37", 145}, {"ComboBox38", 145},
        {"ComboBox39", 33},  {"ComboBox40", 257}, {"ComboBox41", 257}, {"ComboBox42", 512},
        {"ComboBox51", 512}, {"ComboBox66", 509}, {"ComboBox69", 509}, {"ComboBox65", 128},
    };
    for (const auto& [name, count] : counts)
        EXPECT_EQ(box(name)->count(), count) << name;
    EXPECT_TRUE(box("ComboBox65")->isEnabled());

    // One model per repeated list.
    const QAbstractItemModel* techniques = box("ComboBox43")->model();
    for (int i : {44, 45, 46, 47, 48, 49, 50, 52, 53, 54, 55, 56, 57, 58, 59}) {
        EXPECT_EQ(box(Numbered("ComboBox", i))->model(), techniques) << i;
        EXPECT_EQ(box(Numbered("ComboBox", i))->count(), 512) << i;
    }
    EXPECT_EQ(box("ComboBox38")->model(), box("ComboBox37")->model());
    EXPECT_EQ(box("ComboBox41")->model(), box("ComboBox40")->model());
    EXPECT_EQ(box("ComboBox51")->model(), box("ComboBox42")->model());
    for (int i : {67, 68, 69})
        EXPECT_EQ(box(Numbered("ComboBox", i))->model(), box("ComboBox66")->model()) << i;

    EXPECT_EQ(box("ComboBox30")->itemText(kEnemy), "【0145】ゴブリン");
    EXPECT_EQ(box("ComboBox37")->itemText(73), "【0108】ホノオノケン");
    EXPECT_EQ(box("ComboBox43")->itemText(0x101), "【101】メテオ");
    EXPECT_EQ(box("ComboBox42")->itemText(0x120), "【0120】行動パターン0120");
    EXPECT_EQ(box("ComboBox31")->itemText(0), "【0073】");
    EXPECT_EQ(box("ComboBox65")->itemText(6), "【05】【0145】ゴブリン");
    EXPECT_EQ(box("ComboBox65")->itemText(1), "【00】空き");
    // CheckBox30 is ticked: the first enemy is read at once.
    EXPECT_EQ(box("ComboBox30")->currentIndex(), 0);
    EXPECT_EQ(text("Edit73"), "スライム");
}

TEST_F(EnemyPageTest, AnImageOf4MiBOffersOnlyTheGamesEntriesAndAnotherImageEmptiesTheEnemyList)
{
    openPage(PageImage(RomImageBuilder::kPlainSize), "[Varnwork]\nSmcHeaderCheck=0\n");
    EXPECT_EQ(box("ComboBox30")->count(), 320);
    EXPECT_EQ(box("ComboBox42")->count(), 256);
    EXPECT_EQ(box("ComboBox31")->count(), 141);
    EXPECT_EQ(box("ComboBox65")->count(), 1);
    EXPECT_EQ(box("ComboBox65")->itemText(0), "【FF】無し");
    EXPECT_FALSE(box("ComboBox65")->isEnabled());
    // The drops lie above 4 MiB: the boxes show none.
    for (int i = 66; i <= 69; ++i)
        EXPECT_EQ(box(Numbered("ComboBox", i))->currentIndex(), -1) << i;
    EXPECT_EQ(text("Edit94"), "");
    // Applying is refused before anything is written.
    const Bytes before = romBytes();
    apply();
    EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(kEnemyNeedsExpandedImageMessage)});
    EXPECT_EQ(romBytes(), before);

    // An image that is refused leaves the enemy list empty.
    const auto other = dir.write("other.smc", RomImageBuilder(RomImageBuilder::kSmallSize).build());
    dialogs->messages.clear();
    window->OpenRomImage(app::ToQString(other));
    EXPECT_EQ(messageTexts().size(), 1);
    EXPECT_EQ(box("ComboBox30")->count(), 0);
}

TEST_F(EnemyPageTest, SelectingAnEnemyReadsItIntoEverySubTab)
{
    openPage(PageImage());
    choose("ComboBox30", kEnemy);
    EXPECT_EQ(text("Edit73"), "ゴブリン");
    // ステータス.
    EXPECT_EQ(text("Edit85"), "4660");
    const QStringList stats = {"11", "12", "13", "14", "15", "16", "17"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(text(Numbered("Edit", 78 + i).toLatin1().constData()), stats[i]);
    EXPECT_EQ(text("Edit89"), "24");
    EXPECT_EQ(box("ComboBox62")->currentIndex(), 0x13);
    EXPECT_TRUE(tick("CheckBox61")->isChecked());
    EXPECT_FALSE(tick("CheckBox62")->isChecked());
    EXPECT_TRUE(tick("CheckBox63")->isChecked());
    EXPECT_EQ(box("ComboBox61")->currentIndex(), 5);
    // 装備: weapon 0x108, weapon 0x4F, shield 0x150, armour 0x60 twice.
    EXPECT_EQ(box("ComboBox37")->currentIndex(), 73);
    EXPECT_EQ(box("ComboBox38")->currentIndex(), 72);
    EXPECT_EQ(box("ComboBox39")->currentIndex(), 17);
    EXPECT_EQ(box("ComboBox40")->currentIndex(), 1);
    EXPECT_EQ(box("ComboBox41")->currentIndex(), 1);
    EXPECT_FALSE(tick("CheckBox32")->isChecked());
    EXPECT_TRUE(tick("CheckBox33")->isChecked());
    // The armour summary of the two armours: 200 shows "☆".
    const std::pair<const char*, const char*> defence[] = {
        {"Edit66", "☆"},  {"Edit68", "☆"},  {"Edit72", "☆"},   {"Edit90", "☆"},
        {"Edit96", "40"}, {"Edit97", "80"}, {"Edit100", "80"}, {"Edit101", "80"},
    };
    for (const auto& [name, shown] : defence)
        EXPECT_EQ(text(name), QString::fromUtf8(shown)) << name;
    for (const char* name : {"CheckBox34", "CheckBox35", "CheckBox42", "CheckBox49", "CheckBox54"})
        EXPECT_TRUE(tick(name)->isChecked()) << name;
    for (const char* name : {"CheckBox36", "CheckBox43", "CheckBox47", "CheckBox53"})
        EXPECT_FALSE(tick(name)->isChecked()) << name;
    // One armour less: 100 and no star.
    choose("ComboBox41", 0);
    EXPECT_EQ(text("Edit66"), "100");
    EXPECT_EQ(text("Edit96"), "20");

    // 行動パターン: 0x120 of the expansion is edited, 0x031 of the game only shown.
    EXPECT_EQ(box("ComboBox42")->currentIndex(), 0x120);
    EXPECT_EQ(box("ComboBox51")->currentIndex(), 0x031);
    EXPECT_EQ(box("ComboBox43")->currentIndex(), 0x101);
    EXPECT_EQ(box("ComboBox50")->currentIndex(), 8);
    EXPECT_EQ(box("ComboBox52")->currentIndex(), 0x10);
    EXPECT_EQ(box("ComboBox59")->currentIndex(), 0x117);
    EXPECT_TRUE(box("ComboBox43")->isEnabled());
    EXPECT_FALSE(box("ComboBox52")->isEnabled());
    // The same pattern in both lists: the second row shows the first and is disabled, and
    // follows a technique changed in the first row.
    choose("ComboBox51", 0x120);
    EXPECT_FALSE(box("ComboBox52")->isEnabled());
    EXPECT_EQ(box("ComboBox52")->currentIndex(), 0x101);
    choose("ComboBox43", 0x1FF);
    choose("ComboBox47", 0x33);
    EXPECT_EQ(box("ComboBox52")->currentIndex(), 0x1FF);
    EXPECT_EQ(box("ComboBox56")->currentIndex(), 0x33);
    // Another pattern replaces technique choices not yet applied by the image's.
    choose("ComboBox42", 0x120);
    EXPECT_EQ(box("ComboBox43")->currentIndex(), 0x101);

    // その他.
    EXPECT_EQ(box("ComboBox66")->currentIndex(), 0x108);
    EXPECT_EQ(box("ComboBox67")->currentIndex(), 0xFD);
    EXPECT_EQ(box("ComboBox68")->currentIndex(), 0xFF);
    EXPECT_EQ(box("ComboBox69")->currentIndex(), 0x1FC);
    EXPECT_EQ(text("Edit94"), "44");
    EXPECT_EQ(box("ComboBox63")->currentIndex(), 0x11);
    EXPECT_EQ(box("ComboBox64")->currentIndex(), 6);
    EXPECT_EQ(box("ComboBox65")->currentIndex(), 6);
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(EnemyPageTest, WithReadingOffAnEnemyIsCopiedOntoAnother)
{
    const Bytes image = PageImage();
    openPage(image);
    choose("ComboBox30", kEnemy);
    tick("CheckBox30")->setChecked(false);
    choose("ComboBox30", kOtherEnemy);
    // Nothing on the page changed.
    EXPECT_EQ(text("Edit73"), "ゴブリン");
    EXPECT_EQ(text("Edit85"), "4660");
    EXPECT_EQ(box("ComboBox62")->currentIndex(), 0x13);

    apply();
    EXPECT_EQ(messageTexts(), QStringList{"処理が完了しました"});
    const Bytes after = romBytes();
    // The other enemy now has the first one's name, record, high bits and drops; the
    // two-attack slot 5 of the first is taken for it as well.
    Bytes expected = image;
    Put(expected, 0x5A2D00 + 12 * 6, At(image, 0x5A2D00 + 12 * 5, 12));
    Put(expected, 0x5A0000 + 25 * 6, At(image, 0x5A0000 + 25 * 5, 25));
    Put(expected, 0x5B1840 + kOtherEnemy, Bytes{0xA0});
    Put(expected, 0x5B0640 + 9 * kOtherEnemy, At(image, 0x5B0640 + 9 * kEnemy, 9));
    Put(expected, 0x59FF00 + 2 * 5, Bytes{0x46, 0x01});
    // The pattern 0x120 of the expansion is written back as it was read.
    EXPECT_EQ(after.size(), expected.size());
    EXPECT_TRUE(test::SameBytes(expected, after));
}

TEST_F(EnemyPageTest, AValueOutOfRangeBringsItsSubTabAndFocusAndWritesNothing)
{
    openPage(PageImage());
    choose("ComboBox30", kEnemy);
    const Bytes before = romBytes();
    struct Case {
        const char* field;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"Edit85", "29", "30～65535の範囲外です。"}, {"Edit80", "4", "5～99の範囲外です。"},
        {"Edit84", "3", "5～99の範囲外です。"},      {"Edit86", "0", "1～50の範囲外です。"},
        {"Edit89", "51", "1～50の範囲外です。"},
    };
    auto* sub = control<QTabWidget>("PageControl3");
    for (const Case& c : cases) {
        const QString kept = text(c.field);
        field(c.field)->setText(QString::fromLatin1(c.value));
        sub->setCurrentIndex(kOtherSubTab);
        control<QPushButton>("Button16")->setFocus();
        dialogs->messages.clear();
        apply();
        QApplication::processEvents();
        ASSERT_EQ(dialogs->messages.size(), 1u) << c.field;
        EXPECT_EQ(dialogs->messages[0].text, QString::fromUtf8(c.message)) << c.field;
        EXPECT_EQ(dialogs->messages[0].caption, "エラー");
        EXPECT_EQ(dialogs->messages[0].icon, app::MessageIcon::Stop);
        EXPECT_EQ(sub->currentIndex(), kStatusSubTab) << c.field;
        EXPECT_TRUE(field(c.field)->hasFocus()) << c.field;
        field(c.field)->setText(kept);
    }
    // A money box that is not a number: its range on "その他", nothing written either.
    field("Edit94")->setText(QStringLiteral("abc"));
    dialogs->messages.clear();
    apply();
    EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(kMoneyRangeMessage)});
    EXPECT_EQ(sub->currentIndex(), kOtherSubTab);
    EXPECT_EQ(romBytes(), before);

    // Without an image: "smcファイルを指定してください。".
    createWindow();
    apply();
    EXPECT_EQ(messageTexts(), QStringList{"smcファイルを指定してください。"});
}

TEST_F(EnemyPageTest, ThePictureIsCheckedShownAndMeasured)
{
    openPage(PageImage());
    choose("ComboBox30", kEnemy);
    const auto small = dir.path() / "small.gif";
    ASSERT_TRUE(SaveGifFile(SmallPicture(), small));
    dialogs->openAnswers.push_back(app::ToQString(small));
    control<QPushButton>("Button14")->click();
    ASSERT_EQ(dialogs->openRequests.size(), 1u);
    EXPECT_EQ(dialogs->openRequests[0].filter, "GIFファイル (*.gif)|*.gif");
    EXPECT_EQ(dialogs->openRequests[0].filterIndex, 1);
    EXPECT_EQ(dialogs->openRequests[0].kind, app::FileKind::EnemyPicture);
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(text("Edit95"), "000B");
    EXPECT_EQ(text("Edit77"), "40000A");
    EXPECT_EQ(box("ComboBox32")->currentIndex(), 1);
    EXPECT_EQ(box("ComboBox33")->currentIndex(), 1);
    EXPECT_EQ(box("ComboBox34")->currentIndex(), 3);
    EXPECT_EQ(box("ComboBox35")->currentIndex(), 6);
    const QPixmap shown = control<QLabel>("Image5")->pixmap();
    EXPECT_EQ(shown.size(), QSize(16, 16));
    EXPECT_EQ(shown.toImage().pixelColor(0, 0), QColor(8, 0, 0));

    // A picture with an unusable colour is refused and nothing is held; a file that is not a
    // GIF dropped on the frame is ignored; a GIF dropped there is loaded.
    GifImage wrong = BlankPicture(40, 48);
    wrong.colors.resize(32);
    wrong.frames.front().setPixel(3, 0, 16);
    const auto refused = dir.path() / "wrong.gif";
    ASSERT_TRUE(SaveGifFile(wrong, refused));
    QFrame* frame = control<QFrame>("Panel5");
    EXPECT_TRUE(dropFilesOn(frame, {app::ToQString(refused)}));
    EXPECT_EQ(messageTexts(), QStringList{"使用できない色が検出されました。\nx:3  y:0"});
    EXPECT_EQ(text("Edit95"), "000B"); // the fields keep what they showed
    // A file of a kind the frame does not take is refused in the cursor and named on the
    // status bar.
    const auto bitmap = dir.write("picture.bmp", std::string_view("BM"));
    dialogs->messages.clear();
    EXPECT_FALSE(dropFilesOn(frame, {app::ToQString(bitmap)}));
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(control<QStatusBar>("StatusBar")->currentMessage(),
              "ここにはドロップできないファイルです：picture.bmp");
    GifImage centred = BlankPicture(40, 48);
    const auto upper = dir.path() / "CENTRED.GIF";
    ASSERT_TRUE(SaveGifFile(centred, upper));
    EXPECT_TRUE(dropFilesOn(frame, {app::ToQString(upper), app::ToQString(small)}));
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(box("ComboBox34")->currentIndex(), 1);
    EXPECT_EQ(box("ComboBox35")->currentIndex(), 2);
    EXPECT_EQ(control<QLabel>("Image5")->pixmap().size(), QSize(40, 48));
}

// A picture that cannot be read, chosen with its button or dropped on its frame, gets the one
// message every reader of GIF files gives, and the picture held before is let go.
TEST_F(EnemyPageTest, AnUnreadablePictureGetsTheOneMessageWhetherChosenOrDropped)
{
    openPage(PageImage());
    choose("ComboBox30", kEnemy);
    const auto small = dir.path() / "small.gif";
    ASSERT_TRUE(SaveGifFile(SmallPicture(), small));
    for (const BrokenGif& gif : BrokenGifs(16, 16)) {
        const QString path = app::ToQString(dir.write(gif.name + ".gif", gif.bytes));
        for (const bool dropped : {false, true}) {
            const std::string label = gif.name + (dropped ? " dropped" : " chosen");
            dialogs->openAnswers.push_back(app::ToQString(small));
            control<QPushButton>("Button14")->click();
            ASSERT_TRUE(messageTexts().isEmpty()) << label;
            if (dropped) {
                ASSERT_TRUE(dropFilesOn(control<QFrame>("Panel5"), {path})) << label;
            } else {
                dialogs->openAnswers.push_back(path);
                control<QPushButton>("Button14")->click();
            }
            EXPECT_EQ(messageTexts(), QStringList{"ファイルの読み出しに失敗しました。"}) << label;
            for (const auto& message : dialogs->messages) {
                EXPECT_EQ(message.caption, "エラー") << label;
                EXPECT_FALSE(HasAsciiLetters(message.text.toStdString())) << label;
            }
            dialogs->messages.clear();
        }
    }
}

TEST_F(EnemyPageTest, WithoutAPictureTheEnemysOwnGraphicIsShown)
{
    // Enemy kEnemy's graphic: number 0x105, 24 × 16 at 0x580000, colour i = SNES i.
    Bytes image = PageImage();
    GifImage picture = BlankPicture(24, 16);
    for (int i = 0; i < 16; ++i)
        picture.colors[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(8 * i), 0, 0};
    picture.frames.front().setPixel(23, 15, 7);
    Put(image, 0x580000, PackEnemyGraphic(picture));
    Put(image, 0x5A3690 + 3 * 5, Bytes{0x58, 0x00, 0x00});
    Put(image, 0x26D123, Bytes{0x05, 0x80, 0, 0, 0, 0});
    Put(image, EnemyPaletteOffset(kEnemy), EnemyPaletteBytes(picture));
    openPage(image);
    choose("ComboBox30", kEnemy);
    const QImage shown = control<QLabel>("Image5")->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(24, 16));
    EXPECT_EQ(shown.pixelColor(23, 15), QColor(56, 0, 0));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 0, 0));
    // An enemy whose graphic data is damaged shows none, without a message.
    choose("ComboBox30", kOtherEnemy);
    EXPECT_TRUE(control<QLabel>("Image5")->pixmap().isNull());
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(EnemyPageTest, AnApplyWritesTheImageExpectedByteForByte)
{
    const Bytes image = PageImage();
    openPage(image);
    choose("ComboBox30", kEnemy);

    // A new graphic at 0x580000 as graphic number 0x105, entering by pattern 3.
    const auto small = dir.path() / "small.gif";
    ASSERT_TRUE(SaveGifFile(SmallPicture(), small));
    dialogs->openAnswers.push_back(app::ToQString(small));
    control<QPushButton>("Button14")->click();
    field("Edit74")->setText(QStringLiteral("580000"));
    choose("ComboBox31", 0x105 - 0x73);
    choose("ComboBox36", 3);

    field("Edit73")->setText(QStringLiteral("ワイバン"));
    choose("ComboBox62", 0x0D);
    tick("CheckBox61")->setChecked(true);
    tick("CheckBox62")->setChecked(false);
    tick("CheckBox63")->setChecked(true);
    choose("ComboBox61", 3);
    const bool resistances[5] = {true, false, false, false, true};
    for (int i = 0; i < 5; ++i)
        tick(Numbered("CheckBox", 55 + i).toLatin1().constData())->setChecked(resistances[i]);
    field("Edit85")->setText(QStringLiteral("65535"));
    const char* stats[7] = {"5", "99", "50", "6", "7", "8", "9"};
    for (int i = 0; i < 7; ++i)
        field(Numbered("Edit", 78 + i).toLatin1().constData())
            ->setText(QString::fromLatin1(stats[i]));
    const char* levels[4] = {"1", "50", "2", "3"};
    for (int i = 0; i < 4; ++i)
        field(Numbered("Edit", 86 + i).toLatin1().constData())
            ->setText(QString::fromLatin1(levels[i]));
    choose("ComboBox37", 73);  // 0x108
    choose("ComboBox38", 0);   // none
    choose("ComboBox39", 17);  // 0x150
    choose("ComboBox40", 1);   // 0x60
    choose("ComboBox41", 129); // 0x160
    tick("CheckBox32")->setChecked(true);
    tick("CheckBox33")->setChecked(false);
    choose("ComboBox42", 0x010);
    choose("ComboBox51", 0x120);
    const int techniques[8] = {0x101, 2, 3, 4, 5, 6, 7, 0x1FF};
    for (int n = 0; n < 8; ++n)
        choose(box(Numbered("ComboBox", 52 + n)), techniques[n]);
    choose("ComboBox63", 20);
    choose("ComboBox64", 7);
    choose("ComboBox65", 3);
    choose("ComboBox66", 0x108);
    choose("ComboBox67", 0xFD);
    choose("ComboBox68", 0xFF);
    choose("ComboBox69", 0x1FC);
    field("Edit94")->setText(QStringLiteral("300"));
    dialogs->messages.clear();
    apply();
    EXPECT_EQ(messageTexts(), QStringList{"処理が完了しました"});

    Bytes expected = image;
    // The graphic: packed tiles (pixel (0, 0) in colour 1, the rest zero), the palette, the
    // size code of a 64 × 64 box, the graphic address and the record with offsets 3 and 6.
    Put(expected, 0x580000,
        Bytes{0x02, 0x02, 0x80, 0x00, 0x1F, 0x00, 0x20, 0x00, 0x20, 0x00, 0x20});
    Bytes palette;
    for (int i = 0; i < 16; ++i)
        palette.insert(palette.end(), {static_cast<std::uint8_t>(i), 0x00});
    Put(expected, 0x5A1360, palette);
    Put(expected, 0x5A2AC5, Bytes{0x22});
    Put(expected, 0x5A369F, Bytes{0x58, 0x00, 0x00});
    Put(expected, 0x26D123, Bytes{0x05, 0x83, 0x06, 0x03, 0x00, 0x00});
    Put(expected, 0x5A2D3C, GameText("ワイバン", 12));
    Put(expected, 0x5A007D,
        Bytes{0xAD, 0x8B, 0x40, 0xFF, 0xFF, 0xFF, 5,    99,   50,   6,    7,    8,   9,
              1,    50,   2,    3,    0x10, 0x20, 0x08, 0xFF, 0x50, 0x60, 0x60, 0x80});
    Put(expected, 0x59FF04, Bytes{0x45, 0x01});
    Put(expected, 0x5A3A90, Bytes{0x01, 2, 3, 4, 5, 6, 7, 0xFF});
    Put(expected, 0x5B5CE0, Bytes{0x81});
    Put(expected, 0x5B1985, Bytes{0xA4});
    Put(expected, 0x5B11AD, Bytes{0x08, 0x01, 0xFD, 0x00, 0xFF, 0x00, 0xFC, 0x01, 0x2C});
    const Bytes after = romBytes();
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] != expected[i]) {
            ADD_FAILURE() << "first difference at " << std::hex << i;
            break;
        }
    }
}

// Equipment and drop codes the lists lack are shown as entries of their own and written back as
// they were; bytes the index rule leads to another item write that item.
TEST_F(EnemyPageTest, StoredCodesTheListsLackAreShownAndAppliedUnchanged)
{
    constexpr int kStrange = 0x015;
    Bytes image = PageImage();
    for (int slot = 0; slot < kTwoAttackSlotCount; ++slot)
        Put(image, TwoAttackSlotOffset(slot), Bytes{0xFF, 0xFF});
    Put(image, EnemyNameOffset(kStrange), GameText("スライム", 8));
    EnemyRecordBytes record = SerializeEnemyRecord(ReadRecord());
    // Weapons 05 and 98, shield 4F, armour 1 E0 with its high bit, armour 2 5F: no entry.
    const Bytes unknown{0x05, 0x98, 0x4F, 0xE0, 0x5F};
    std::copy(unknown.begin(), unknown.end(), record.begin() + 19);
    Put(image, EnemyRecordOffset(kStrange), record);
    Put(image, EquipmentHighBitsOffset(kStrange), Bytes{0x08});
    Put(image, EnemyDropsOffset(kStrange), Bytes{0xFF, 0xFF, 0xFD, 0x01, 0x08, 0x01, 0x00, 0x02, 9});
    openPage(image);
    choose("ComboBox30", kStrange);

    const char* boxes[] = {"ComboBox37", "ComboBox38", "ComboBox39", "ComboBox40", "ComboBox41",
                           "ComboBox66", "ComboBox67", "ComboBox68", "ComboBox69"};
    const QStringList shown = {"【0005】不明なアイテム", "【0098】不明なアイテム",
                               "【004F】不明なアイテム", "【01E0】不明なアイテム",
                               "【005F】不明なアイテム", "【FFFF】不明なアイテム",
                               "【01FD】不明なアイテム", "【0108】",
                               "【0200】不明なアイテム"};
    for (std::size_t i = 0; i < std::size(boxes); ++i)
        EXPECT_TRUE(box(boxes[i])->currentText().startsWith(shown[static_cast<int>(i)]))
            << boxes[i] << ": " << box(boxes[i])->currentText().toStdString();
    // Nothing the armour list lacks counts in the summary.
    EXPECT_EQ(text("Edit66"), "0");

    apply();
    ASSERT_EQ(messageTexts(), QStringList{"処理が完了しました"});
    EXPECT_TRUE(SameBytes(image, romBytes()));

    // Another enemy drops the entries again.
    choose("ComboBox30", kEnemy);
    EXPECT_EQ(box("ComboBox38")->count(), 145);
    EXPECT_EQ(box("ComboBox66")->count(), 509);

    // The bytes of an enemy the index rule leads to other items of the lists: those items are
    // shown and written, with their high bits.
    const Bytes led{0x50, 0x05, 0x60, 0x0E, 0xE0};
    std::copy(led.begin(), led.end(), record.begin() + 19);
    Put(image, EnemyRecordOffset(kStrange), record);
    romPath = dir.write("game.smc", image);
    window->OpenRomImage(app::ToQString(romPath));
    choose("ComboBox30", kStrange);
    const QStringList ledTo = {"【0108】", "【0005】不明なアイテム", "【0150】", "【008E】",
                               "【0160】"};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(box(boxes[i])->currentText().startsWith(ledTo[i])) << boxes[i];
    dialogs->messages.clear();
    apply();
    ASSERT_EQ(messageTexts(), QStringList{"処理が完了しました"});
    const Bytes after = romBytes();
    EXPECT_EQ(At(after, EnemyRecordOffset(kStrange) + 19, 5), (Bytes{0x08, 0x05, 0x50, 0x8E, 0x60}));
    EXPECT_EQ(after[EquipmentHighBitsOffset(kStrange)], 0x80 | 0x20 | 0x04);
}

TEST_F(EnemyPageTest, AnImageThatCannotBeWrittenIsReportedWithoutTheCompletionMessage)
{
    openPage(PageImage());
    choose("ComboBox30", kEnemy);
    std::filesystem::remove(romPath);
    apply();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.startsWith("ファイルが開けません。"));
    EXPECT_EQ(dialogs->messages[0].caption, "エラー");
}

// Opening a 6 MiB expanded image with every page's loader: 512 named enemies, 509 items and
// 512 techniques shared by sixteen boxes. The time is reported; a build made for measuring
// (optimised, without sanitizers) holds it to 50 ms.
TEST_F(EnemyPageTest, OpeningA6MiBImageWithEveryPageLoaderIsQuick)
{
    Bytes image = PageImage();
    for (int e = 0; e < kEnemyCount; ++e)
        Put(image, EnemyNameOffset(e),
            GameText(e < kBaseEnemyCount ? "アイウエオカ" : "アイウエオカキクケ",
                     static_cast<std::size_t>(EnemyNameSize(e))));
    for (int k = 0; k <= kLastDropItem; ++k)
        Put(image, ItemNameOffset(k),
            GameText(k < 0x100 ? "サシスセソタ" : "サシスセソタチツテ",
                     static_cast<std::size_t>(ItemNameSize(k))));
    for (int t = 0; t < kTechniqueCount; ++t)
        Put(image, EnemyTechniqueNameOffset(t), GameText("ナニヌネノハヒ", 10));
    romPath = dir.write("game.smc", image);
    createWindow();
    window->show();
    QApplication::processEvents();
    double best = 1e9;
    // The best of five, as the machine may be busy with other work.
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        window->OpenRomImage(app::ToQString(romPath));
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    ASSERT_EQ(box("ComboBox30")->count(), 512);
    ASSERT_EQ(box("ComboBox59")->count(), 512);
    // The enemy page's own share: its lists, the first enemy and its graphic.
    auto* page = control<app::EnemyPage>("TabSheet14");
    const RomIdentification identified = IdentifyRomImage(romPath, 1);
    ASSERT_TRUE(identified.loadsEditorPages);
    double enemyPage = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        page->LoadFromImage(identified);
        const auto stop = std::chrono::steady_clock::now();
        enemyPage =
            std::min(enemyPage, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::cout << "of which the enemy page: " << enemyPage << " ms\n";
    EXPECT_TRUE(messageTexts().isEmpty());
    std::cout << "opening a 6 MiB image with every page loader: " << best << " ms\n";
    RecordProperty("open_ms", static_cast<int>(best));
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    EXPECT_LE(best, 50.0);
#endif
}

} // namespace
} // namespace varn::test

namespace varn::test {
namespace {

// Edits not applied mark the page's tab, until the form is as it was read again or applied.
// When another program changes the image the page asks before it gives them up; kept, they are
// not applied over the change the page did not show, and the question comes again.
TEST_F(EnemyPageTest, EditsNotAppliedAreMarkedAndGivenUpOnlyWhenTheUserSaysSo)
{
    openPage(PageImage());
    choose("ComboBox30", kEnemy);
    ASSERT_EQ(text("Edit85"), "4660");
    EXPECT_EQ(tabCaption(), "敵変更");
    field("Edit85")->setText(QStringLiteral("5000"));
    EXPECT_EQ(tabCaption(), "敵変更 *");
    field("Edit85")->setText(QStringLiteral("4660"));
    EXPECT_EQ(tabCaption(), "敵変更") << "the form is as it was read";
    tick("CheckBox62")->toggle();
    EXPECT_EQ(tabCaption(), "敵変更 *");
    tick("CheckBox62")->toggle();
    choose("ComboBox62", 2);
    EXPECT_EQ(tabCaption(), "敵変更 *");
    choose("ComboBox62", 0x13);
    EXPECT_EQ(tabCaption(), "敵変更");
    // Choosing another enemy without reading it is no edit; a picture loaded is one.
    tick("CheckBox30")->setChecked(false);
    choose("ComboBox30", kOtherEnemy);
    EXPECT_EQ(tabCaption(), "敵変更");
    tick("CheckBox30")->setChecked(true);
    choose("ComboBox30", kEnemy);
    const auto small = dir.path() / "small.gif";
    ASSERT_TRUE(SaveGifFile(SmallPicture(), small));
    ASSERT_TRUE(window->findChild<app::EnemyPage*>()->LoadEnemyPicture(app::ToQString(small)));
    EXPECT_EQ(tabCaption(), "敵変更 *");
    choose("ComboBox30", kEnemy);
    EXPECT_EQ(tabCaption(), "敵変更") << "reading the enemy again gives the edits up";

    field("Edit85")->setText(QStringLiteral("5000"));
    dialogs->okCancelAnswers = {false};
    writeFromElsewhere(EnemyNameOffset(kOtherEnemy), GameText("トロル", 12));
    const Bytes outside = romBytes();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].okCancel);
    EXPECT_EQ(dialogs->messages[0].icon, app::MessageIcon::Question);
    EXPECT_EQ(dialogs->messages[0].text,
              "ROMイメージが変更されました。敵変更の適用していない変更を破棄して読み込み直しますか？");
    dialogs->messages.clear();
    EXPECT_EQ(text("Edit85"), "5000") << "the edits are kept";
    EXPECT_EQ(tabCaption(), "敵変更 *");

    dialogs->okCancelAnswers = {true};
    apply();
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[0].text, QString::fromUtf8(kImageChangedSinceShownMessage));
    EXPECT_EQ(dialogs->messages[0].icon, app::MessageIcon::Stop);
    EXPECT_TRUE(dialogs->messages[1].okCancel);
    dialogs->messages.clear();
    EXPECT_TRUE(SameBytes(outside, romBytes()));
    EXPECT_EQ(text("Edit85"), "4660") << "given up at the second question";
    EXPECT_EQ(tabCaption(), "敵変更");

    // Applied, the edits are what the image holds: no mark, and no question at the reload the
    // apply itself causes.
    field("Edit85")->setText(QStringLiteral("5000"));
    apply();
    EXPECT_EQ(messageTexts(), QStringList{"処理が完了しました"});
    EXPECT_EQ(tabCaption(), "敵変更");
    EXPECT_EQ(text("Edit85"), "5000");
    EXPECT_FALSE(SameBytes(outside, romBytes()));
}

} // namespace
} // namespace varn::test
