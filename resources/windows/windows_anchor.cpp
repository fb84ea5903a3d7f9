// The window texts' resources ride on this library; the text files hold the texts.
namespace resources::windows {
int anchor() {
    return 0;
}
}  // namespace resources::windows
