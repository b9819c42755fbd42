#pragma once

#include "platform/mapengine/MapInfoApp.h"

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace vardel::test {

// A recording stand-in for the map application: it keeps every text it is sent, in order,
// answers evaluations from a script and fails where it is told to. Tables given with SetRows
// have a cursor that Fetch moves and that EOT(t), t.col, t.ColN and TableInfo(t, 8) read.
class TFakeMapInfo : public mapengine::IMapInfoApp {
public:
    struct TCall {
        bool IsEval = false;
        std::string Text;
    };

    void Do(const std::string& statement) override;
    std::string Eval(const std::string& expression) override;
    void SetCallBack(std::shared_ptr<mapengine::IMapInfoCallBack> callBack) override { CallBack = std::move(callBack); }

    // The answer to the evaluation of exactly `text`.
    void Answer(const std::string& text, const std::string& answer);
    // The answer to evaluations matching the (ECMAScript, whole-text) pattern; "$1"... in the
    // answer take the pattern's groups. Exact answers are tried first, then patterns in order.
    void AnswerPattern(const std::string& pattern, const std::string& answer);
    // Do or Eval of exactly `text` / of texts matching `pattern` fails with TError(message).
    void Fail(const std::string& text, const std::string& message);
    void FailPattern(const std::string& pattern, const std::string& message);
    // A table of text cells for Fetch/EOT/t.col; the cursor starts before the first row.
    void SetRows(const std::string& table, std::vector<std::string> columns,
                 std::vector<std::vector<std::string>> rows);

    // Texts sent, in order (statements and expressions alike), and the calls with their kind.
    std::vector<std::string> Texts() const;
    std::vector<TCall> Calls;
    // The answer to an evaluation nothing scripted; when Strict, such an evaluation fails.
    std::string DefaultAnswer;
    bool Strict = false;
    std::shared_ptr<mapengine::IMapInfoCallBack> CallBack;

private:
    struct TRule {
        std::regex Pattern;
        std::string Text;
    };
    struct TRows {
        std::vector<std::string> Columns;
        std::vector<std::vector<std::string>> Rows;
        int Cursor = 0;   // 1-based; 0 before the first row
    };
    std::map<std::string, std::string> answers_;
    std::vector<TRule> patternAnswers_;
    std::map<std::string, std::string> failures_;
    std::vector<TRule> patternFailures_;
    std::map<std::string, TRows> tables_;   // by lower-case name

    void CheckFailure(const std::string& text) const;
    TRows* FindRows(const std::string& name);
};

} // namespace vardel::test
