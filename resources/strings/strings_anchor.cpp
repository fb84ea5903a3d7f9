// The string table's resources ride on this library; the text files hold the texts.
namespace resources::strings {
int anchor() {
    return 0;
}
}  // namespace resources::strings
