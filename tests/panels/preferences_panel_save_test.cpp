// Save and Cancel: what the completion receives, the two refusals, and the
// bytes the sheet must never change.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <random>

#include "guest/game/preferences_record.h"
#include "panels/key_button.h"
#include "tests/panels/preferences_panel_fixture.h"

namespace {

// These are the two refusal texts that Save can put in the red error label.
const QString kDuplicateKeys = QString::fromUtf8("Escolha uma tecla diferente para cada ação.");
const QString kBadSong = QString::fromUtf8("Nome da música incompatível com o jogo.");

// The input must fit record.bytes, since the copy does no bounds check.
PreferencesRecord record_of(const QByteArray& bytes) {
    PreferencesRecord record;
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    return record;
}

// A song slot is 256 bytes: the length byte of a Pascal name, then the name and whatever follows
// it.
QByteArray slot_of(const QByteArray& bytes, int offset) {
    return bytes.mid(offset, 256);
}

// A record of random bytes whose edited fields hold what the sheet shows
// unchanged, with song names the music list lacks.
QByteArray random_record(uint32_t seed) {
    std::mt19937 random(seed);
    QByteArray bytes(1568, 0);
    // Each draw is truncated to its low byte, so any byte value can appear, in the song slots and
    // the high scores as well.
    for (char& byte : bytes) byte = static_cast<char>(random());
    const QByteArray valid = preferences_bytes();
    // The words the panel edits get the default record's values back, so the panel loads them
    // without clamping and an untouched Save must write the same bytes.
    for (int offset : {0, 2, 4, 6, 8, 10, 16, 18, 22}) set_word(&bytes, offset, get_word(valid, offset));
    return bytes;
}

TEST(PreferencesPanelSave, UntouchedSaveKeepsEveryByte) {
    // Twenty seeds give twenty records with random unknown song names and random bytes outside the
    // panel's fields.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const QByteArray bytes = random_record(seed);
        PresentedPanel presented(bytes);
        ASSERT_NE(presented.panel, nullptr);
        presented.panel->apply();
        // If the save is refused, the streamed error text shows which refusal stopped it.
        ASSERT_EQ(presented.calls, 1) << presented.panel->errorLabel()->text().toStdString();
        ASSERT_TRUE(presented.result.has_value());
        EXPECT_EQ(*presented.result, bytes);
        EXPECT_EQ(presented.panel->workingData(), bytes);
    }
}

TEST(PreferencesPanelSave, EditedFieldsAreWrittenAndNothingElse) {
    QByteArray bytes = random_record(99);
    set_word(&bytes, 16, 33);
    PresentedPanel presented(bytes);
    ASSERT_NE(presented.panel, nullptr);
    MazzlePreferencesPanel& panel = *presented.panel;
    panel.keys()[4]->setBinding('Q');
    panel.volume()->setValue(64);
    panel.mode()->setCurrentIndex(1);
    panel.effects()->setChecked(false);
    // The second box picks list item 2, Vitória.mod, which must land in the second slot at 546 as
    // Mac Roman bytes.
    panel.songs()[1]->setCurrentIndex(2);
    panel.apply();
    ASSERT_TRUE(presented.result.has_value());
    const QByteArray& saved = *presented.result;
    EXPECT_EQ(get_word(saved, 8), 'Q');
    EXPECT_EQ(get_word(saved, 10), 64);
    EXPECT_EQ(get_word(saved, 16), 33);  // a stored speed off the ticks survives
    EXPECT_EQ(get_word(saved, 18), 1);
    EXPECT_EQ(get_word(saved, 22), 0);
    QByteArray song(256, 0);
    set_song(&song, 0, "Vit\x97ria.mod");
    EXPECT_EQ(slot_of(saved, 546), song);
    // Bytes outside the sheet's fields must match the original. The record helper checks this, and
    // the high scores and the two untouched song slots are also compared directly.
    EXPECT_FALSE(preferences_changed_outside_panel(record_of(bytes), record_of(saved)));
    EXPECT_EQ(saved.mid(1058, 440), bytes.mid(1058, 440));  // the high scores
    EXPECT_EQ(slot_of(saved, 290), slot_of(bytes, 290));
    EXPECT_EQ(slot_of(saved, 802), slot_of(bytes, 802));
}

TEST(PreferencesPanelSave, StoredSongsAgainstTheList) {
    QByteArray bytes = preferences_bytes();
    // An unknown name with junk after it, a listed name stored composed, and
    // an empty name with junk after it.
    set_song(&bytes, 290, "Can\x8E\x8Eo secreta.mod");
    // This is a byte past the unknown name's length but inside its slot; keeping the name must
    // keep it too.
    bytes[290 + 200] = 0x55;
    set_song(&bytes, 546, "Vit\x97ria.mod");
    // A stray byte in the otherwise empty third slot; saving the first list name there must zero
    // it.
    bytes[802 + 100] = 0x66;
    // The list spells ó with a combining accent, yet the second box still selects the stored
    // composed name, so names match across the two forms.
    const QStringList names = {"Abertura.mod", QString::fromUtf8("Vito\xCC\x81ria.mod")};  // decomposed ó
    PresentedPanel presented(bytes, names);
    ASSERT_NE(presented.panel, nullptr);
    const QList<QComboBox*>& songs = presented.panel->songs();
    // The unknown stored name is added as an extra third item and selected. The known name adds no
    // item.
    ASSERT_EQ(songs[0]->count(), 3);
    EXPECT_EQ(songs[0]->currentIndex(), 2);
    EXPECT_EQ(songs[0]->currentText(), QString::fromUtf8("Canééo secreta.mod"));
    EXPECT_EQ(songs[1]->count(), 2);
    EXPECT_EQ(songs[1]->currentIndex(), 1);
    EXPECT_EQ(songs[2]->currentIndex(), 0);
    presented.panel->apply();
    ASSERT_TRUE(presented.result.has_value());
    // Slots whose stored names were kept come back byte for byte, junk included. The empty slot is
    // rewritten as the first list name with zeros after it.
    EXPECT_EQ(slot_of(*presented.result, 290), slot_of(bytes, 290));
    EXPECT_EQ(slot_of(*presented.result, 546), slot_of(bytes, 546));
    QByteArray first(256, 0);
    set_song(&first, 0, "Abertura.mod");
    EXPECT_EQ(slot_of(*presented.result, 802), first);
}

TEST(PreferencesPanelSave, SongsAreCheckedWhateverTheMode) {
    // With the default record's empty song names, Save stores the first list name in all three
    // slots in every mode, even mode 0 where the boxes are disabled.
    for (uint16_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        QByteArray bytes = preferences_bytes();
        set_word(&bytes, 18, mode);
        PresentedPanel listed(bytes);
        listed.panel->apply();
        ASSERT_TRUE(listed.result.has_value());
        QByteArray first(256, 0);
        set_song(&first, 0, "Abertura.mod");
        for (int offset : {290, 546, 802}) EXPECT_EQ(slot_of(*listed.result, offset), first);

        // With no music list the boxes are empty, and in every mode Save is refused with the song
        // message. Nothing is called, nothing is written and the sheet stays up.
        PresentedPanel unlisted(bytes, {});
        EXPECT_EQ(unlisted.panel->songs()[0]->count(), 0);
        unlisted.panel->apply();
        EXPECT_EQ(unlisted.calls, 0);
        EXPECT_EQ(unlisted.panel->errorLabel()->text(), kBadSong);
        EXPECT_EQ(unlisted.panel->workingData(), bytes);
        EXPECT_TRUE(unlisted.panel->panel()->isVisible());
    }
}

TEST(PreferencesPanelSave, ASongNameWithoutAMacRomanFormIsRefused) {
    // A snowman has no Mac Roman form; 256 letters do not fit a song slot.
    for (const QString& title : {QString::fromUtf8("Canção ☃.mod"), QString(256, QChar('a'))}) {
        PresentedPanel presented(preferences_bytes(), {"Abertura.mod", title});
        // Key 0 and the first two song boxes hold valid edits made alongside the bad third song,
        // so the check below shows that Save writes all or nothing.
        presented.panel->keys()[0]->setBinding('Z');
        presented.panel->songs()[2]->setCurrentIndex(1);
        presented.panel->apply();
        EXPECT_EQ(presented.calls, 0);
        EXPECT_EQ(presented.panel->errorLabel()->text(), kBadSong);
        // Nothing of the refused attempt reached the record: not the key, not
        // the two songs before.
        EXPECT_EQ(presented.panel->workingData(), preferences_bytes());
    }
}

TEST(PreferencesPanelSave, KeysMustDifferThenAllFiveAreWritten) {
    PresentedPanel presented(preferences_bytes());
    MazzlePreferencesPanel& panel = *presented.panel;
    panel.keys()[1]->setBinding(28);  // right as left
    panel.apply();
    // The duplicate refusal calls nothing and leaves the working copy untouched.
    EXPECT_EQ(presented.calls, 0);
    EXPECT_EQ(panel.errorLabel()->text(), kDuplicateKeys);
    EXPECT_EQ(panel.workingData(), preferences_bytes());
    // Five distinct keys, the last one next to the reserved space, are written as big-endian words
    // at offsets 0, 2, 4, 6 and 8 in button order.
    const uint32_t keys[] = {'J', 'L', 'K', 'I', ' ' + 1};
    for (int i = 0; i < 5; ++i) panel.keys()[i]->setBinding(keys[i]);
    panel.apply();
    ASSERT_EQ(presented.calls, 1);
    ASSERT_TRUE(presented.result.has_value());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(get_word(*presented.result, 2 * i), keys[i]) << i;
}

// The red line names a conflict; it goes as soon as the keys differ again,
// and stays while any two are still equal. A song's refusal is not the keys'.
TEST(PreferencesPanelSave, TheKeysRefusalGoesOnceTheKeysDiffer) {
    PresentedPanel presented(preferences_bytes());
    MazzlePreferencesPanel& panel = *presented.panel;
    panel.keys()[1]->setBinding(28);  // right as left
    panel.apply();
    ASSERT_EQ(panel.errorLabel()->text(), kDuplicateKeys);
    struct Step {
        int key;
        uint32_t binding;
        bool shown;
    };
    const Step steps[] = {
        {2, 28, true},   // down joins them: three equal
        {1, 'X', true},  // left and down still equal
        {2, 'Y', false},
        {3, 'Y', false},  // equal again, but the line waits for Save
    };
    // The conflict line is rechecked on each binding change but only cleared there. The last step
    // shows that only Save raises it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        panel.keys()[step.key]->setBinding(step.binding);
        EXPECT_EQ(panel.errorLabel()->text(), step.shown ? kDuplicateKeys : QString());
    }
    EXPECT_EQ(presented.calls, 0);

    PresentedPanel songs(preferences_bytes(), {});
    songs.panel->apply();
    ASSERT_EQ(songs.panel->errorLabel()->text(), kBadSong);
    // A key change does not clear a song refusal.
    songs.panel->keys()[0]->setBinding('Q');
    EXPECT_EQ(songs.panel->errorLabel()->text(), kBadSong);
}

TEST(PreferencesPanelSave, CancelAfterARefusedSaveAnswersNoneOnce) {
    PresentedPanel presented(preferences_bytes(), {});
    presented.panel->apply();
    EXPECT_EQ(presented.panel->errorLabel()->text(), kBadSong);
    // Cancel after a refusal still answers once, with no record, and the sheet is already hidden
    // when the completion runs. The second cancel and the later apply call nothing.
    presented.panel->cancel();
    presented.panel->cancel();
    presented.panel->apply();
    EXPECT_EQ(presented.calls, 1);
    EXPECT_FALSE(presented.result.has_value());
    EXPECT_TRUE(presented.hiddenAtCall);
}

TEST(PreferencesPanelSave, TheOwnerMayDropThePanelInItsCompletion) {
    auto panel = MazzlePreferencesPanel::initWithData(preferences_bytes(), kMusicNames);
    QPointer<MazzlePreferencesPanel> watch = panel.get();
    // The unique_ptr gives up the panel, so only the completion's deleteLater ends its life.
    MazzlePreferencesPanel* owned = panel.release();
    int calls = 0;
    owned->presentInWindow(nullptr, [&](std::optional<QByteArray> record) {
        ++calls;
        EXPECT_TRUE(record.has_value());
        owned->deleteLater();
    });
    owned->apply();
    // Running the deferred deletions destroys the panel, which the null QPointer confirms; the
    // completion still ran exactly once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(calls, 1);
}

}  // namespace
