#pragma once
// Protected page content. A page's protection byte names the book password that opens
// it: 0 plain, 1..128 enciphered with password n (128 uses password 0), 129..255 already
// deciphered in memory. Passwords live in the book's ".erp" file (INI, section
// "globalpasswords", keys "pass" + number); a missing one is asked for.
//
// The enciphered content is Blowfish (ECB) over a compressed stream, followed by an int32
// giving the length of the compressed data inside the deciphered bytes.

#include <QByteArray>
#include <QString>

namespace engine {

class TAEHset;
class TAEHoggetto;

// The password number of a protection value (1..254), else -1.
int PasswordNumber(int protection);
// The ".erp" file of a book path.
QString EbookPasswordFile(const QString& bookPath);
// The 16-character key made from a password.
QByteArray ContentKey(const QString& password);

// The stored password for protection value p; asks for it when none is stored. A typed
// password is not stored here: DecodifIfNeeded stores it once it opened the page.
// `asked` tells whether it was typed just now.
QString GetContentPassword(int p, const TAEHset& set, bool* asked = nullptr);
void StoreContentPassword(int p, const TAEHset& set, const QString& password);
// Writes an empty password for p (1..254): the next request asks again.
void ForgetContentPassword(int p, const TAEHset& set);

// Deciphers and decompresses `content`; on success answers true and replaces it by the
// plain text. On failure the content is left as it was.
bool DecodeContent(QByteArray& content, const QString& password);

// Deciphers a protected page in place when needed; true when its content is usable
// markup. A page that cannot be opened (no password, a wrong one, damaged content)
// keeps its enciphered content and protection byte, so a later view can try again. A
// stored password whose deciphered content does not decompress is forgotten (the next
// view asks for it); one whose content decompresses to something else is kept.
bool DecodifIfNeeded(TAEHoggetto& object);

}  // namespace engine
