#include <gtest/gtest.h>

#include "ServiceChoice.h"

namespace {

TEST(BookhostChoice, TheTableOrderDecidesAndOnlyWholeWordsCount)
{
    struct Case
    {
        QStringList arguments;
        QString busName;
    };
    const Case cases[] = {
        {{"bookhost", "parser"}, "com.pelu.adobe.Parser"},
        {{"bookhost", "reader", "parser"}, "com.pelu.adobe.Parser"},
        {{"bookhost", "thumbnailer", "search"}, "com.pelu.adobe.Search"},
        {{"bookhost", "reader"}, "com.pelu.adobe.Reader"},
        {{"bookhost", "x", "thumbnailer"}, "com.pelu.adobe.Thumbnailer"},
        {{"reader"}, "com.pelu.adobe.Reader"},  // the program name counts too
        {{"bookhost", "Parser"}, ""},
        {{"bookhost", "-parser"}, ""},
        {{"bookhost", "parsers"}, ""},
        {{"bookhost"}, ""},
        {{}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(busNameOf(chooseBookService(c.arguments)), c.busName);
    }
}

} // namespace
