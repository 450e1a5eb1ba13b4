#include "app/foto.h"
#include "platform/controls/dialogs.h"
#include "viewer/interval_dialog.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Answers the input box from a script and keeps what each box was asked.
class ScriptedInput final : public platform::DialogService {
public:
    struct Box {
        QString prompt, title, proposal;
    };
    std::deque<QString> answers;
    std::vector<Box> boxes;

    QString inputBox(const QString& prompt, const QString& title,
                     const QString& proposal) override {
        boxes.push_back({prompt, title, proposal});
        if (answers.empty())
            return {}; // the script ran out: cancel, so a loop that never ends fails the test
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
    int messageBox(const QString&, int, const QString&) override { return platform::mb::Ok; }
};

class IntervalDialog : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setApplicationTitle(QStringLiteral("Vistolo"));
        platform::setDialogService(&dialogs);
    }
    // The service was given a pointer to a member of this fixture, so it is taken back before that
    // member is destroyed.
    void TearDown() override { platform::setDialogService(nullptr); }

    /// Opens the dialog on an interval, answered by the script; returns the interval after.
    std::int32_t ask(std::int32_t milliseconds, std::initializer_list<const char*> script) {
        foto.Intervallo = milliseconds;
        // Only the boxes of the latest call are kept, so a test can count them after several
        // calls.
        dialogs.boxes.clear();
        for (const char* a : script)
            dialogs.answers.push_back(QString::fromUtf8(a));
        vistolo::Tempodiripetizione_Click();
        EXPECT_TRUE(dialogs.answers.empty()) << "the dialog ended before its last answer";
        // Answers left by a failed run would otherwise be taken by the next call.
        dialogs.answers.clear();
        return foto.Intervallo;
    }

    ScriptedInput dialogs;
    vistolo::Foto foto;
};

TEST_F(IntervalDialog, ThePromptHasNoTitleOfItsOwnAndProposesTheSeconds) {
    ask(1000, {" 1"});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(
        dialogs.boxes[0].prompt,
        QStringLiteral("Immettere i Secondi di intervallo\r\nquesti sono gli ultimi immessi"));
    EXPECT_EQ(platform::applicationTitle(), QStringLiteral("Vistolo"));
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Vistolo")) << "the application's title";
    EXPECT_EQ(dialogs.boxes[0].proposal, QStringLiteral(" 1"));
}

// What an answer makes of the interval, and what the box proposes for an interval.
struct Answer {
    std::int32_t before;
    const char* answer;
    std::int32_t after;
};

TEST_F(IntervalDialog, Answers) {
    // Reading stops at the comma, so "1,5" gives 1 second. Ties round to the even millisecond:
    // 0.0005 s is 0.5 ms and gives 0, 0.0015 s is 1.5 ms and gives 2. Such a tiny answer is
    // accepted although it ends as 0, and the last row is the largest 32-bit interval.
    for (const Answer& a :
         {Answer{1000, " 1", 1000}, Answer{1000, "2", 2000}, Answer{1000, "1.5", 1500},
          Answer{1000, "1,5", 1000}, Answer{1000, "0.0004", 0}, Answer{1000, "  3 secondi", 3000},
          Answer{1000, "0.0005", 0}, Answer{1000, "0.0015", 2},
          Answer{1000, "2147483.647", 2147483647}})
        EXPECT_EQ(ask(a.before, {a.answer}), a.after) << "answer '" << a.answer << "'";
}

TEST_F(IntervalDialog, ProposalsRoundTiesToEven) {
    struct Proposal {
        std::int32_t ms;
        const char* shown;
    };
    for (const Proposal& p : {Proposal{1000, " 1"}, Proposal{1500, " 2"}, Proposal{2500, " 2"},
                              Proposal{400, " 0"}, Proposal{500, " 0"}, Proposal{0, " 0"},
                              Proposal{2000, " 2"}, Proposal{2147483647, " 2147484"}}) {
        // The answer only closes the dialog; the proposal was made before it.
        ask(p.ms, {"1"});
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].proposal, QString::fromLatin1(p.shown)) << p.ms << " ms";
    }
}

TEST_F(IntervalDialog, ZeroNegativeWordsAndHugeAnswersAreAskedAgainWithTheSameProposal) {
    // 3000000 seconds are 3000000000 ms, beyond the 32-bit limit of 2147483647. Six refusals and
    // the accepted 4 make seven boxes.
    EXPECT_EQ(ask(2500, {"0", "-3", "parola", "3000000", "1e10", " 0", "4"}), 4000);
    ASSERT_EQ(dialogs.boxes.size(), 7u);
    for (const auto& b : dialogs.boxes)
        EXPECT_EQ(b.proposal, QStringLiteral(" 2"));
    // After 500 ms the proposal is 0, which is refused when confirmed.
    EXPECT_EQ(ask(500, {" 0", "1"}), 1000);
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST_F(IntervalDialog, CancelOrAnEmptyAnswerKeepsTheIntervalInMilliseconds) {
    // The proposal's rounding never reaches the interval: 1500 stays, not 2000.
    EXPECT_EQ(ask(1500, {""}), 1500);
    EXPECT_EQ(ask(2500, {"0", ""}), 2500) << "a refused answer, then Cancel";
    EXPECT_EQ(ask(300, {}), 300);
}

} // namespace
