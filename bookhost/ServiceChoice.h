#pragma once
#include <QStringList>

// The services bookhost can run, in the order in which arguments are tested.
enum class BookService { None = -1, Parser, Reader, Search, Thumbnailer };

// The first service of the table whose word is a whole argument (the program name
// included); case-sensitive, so "Parser" or "-parser" choose nothing.
BookService chooseBookService(const QStringList &arguments);

// "com.pelu.adobe.Parser" and so on; empty for None.
QString busNameOf(BookService service);
