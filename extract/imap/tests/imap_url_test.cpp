// The account as -o gives it: what a URL names, what is refused (never a password), and
// the URL as the words show it.
#include "imap_url.h"

#include <gtest/gtest.h>

using namespace carrowin::extract::imap;

TEST(ImapUrl, NamesTheUserHostPortAndFolder)
{
    const struct {
        std::string_view url;
        Security security;
        std::string_view user, host;
        std::uint16_t port;
        std::string_view folder, shown;
    } cases[] = {
        {"imaps://anna@mail.example.net", Security::Tls, "anna", "mail.example.net", 993, "INBOX",
         "imaps://anna@mail.example.net/INBOX"},
        {"IMAP://anna%40example.net@127.0.0.1:1143/inbox/", Security::StartTls, "anna@example.net", "127.0.0.1", 1143,
         "INBOX", "imap://anna%40example.net@127.0.0.1:1143/INBOX"},
        {"imaps://a;AUTH=*@[::1]:993/Rescued%20mail/2003", Security::Tls, "a", "::1", 993, "Rescued mail/2003",
         "imaps://a@[::1]/Rescued mail/2003"},
        {"imaps://a@h/Gel%C3%B6scht", Security::Tls, "a", "h", 993, "Gel\xC3\xB6scht", "imaps://a@h/Gel\xC3\xB6scht"},
        {"imaps://a@h/Inboxes", Security::Tls, "a", "h", 993, "Inboxes", "imaps://a@h/Inboxes"},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<ImapUrl> url = parseImapUrl(c.url, error);
        ASSERT_TRUE(url) << c.url << ": " << error;
        EXPECT_EQ(url->security, c.security) << c.url;
        EXPECT_EQ(url->user, c.user) << c.url;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->port, c.port) << c.url;
        EXPECT_EQ(url->folder, c.folder) << c.url;
        EXPECT_EQ(shownUrl(*url), c.shown) << c.url;
    }
}

TEST(ImapUrl, RefusesWhatNamesNoAccountAndNeverEchoesAPassword)
{
    const struct {
        std::string_view url;
        std::string_view why; // a part of the words
    } cases[] = {
        {"imaps://mail.example.net", "no user"},
        {"imaps://@mail.example.net", "no user"},
        {"imaps://anna:s3cret@mail.example.net", "never taken from the command line"},
        {"imaps://anna@", "no host"},
        {"imaps://anna@h:0", "no port"},
        {"imaps://anna@h:99999", "no port"},
        {"imaps://anna@h:99x", "no port"},
        {"imaps://anna@[::1", "\"]\""},
        {"imaps://anna@h/INBOX/;UID=3", "more than a folder"},
        {"imaps://anna@h/a%4", "percent-encoded"},
        {"imaps://anna@h/a%00b", "percent-encoded"},
        {"imaps://anna@h/%FF", "percent-encoded"},
        {"pop3://anna@h", "neither"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseImapUrl(c.url, error)) << c.url;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.url << ": " << error;
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
    EXPECT_TRUE(looksLikeImapUrl("IMAPS://x"));
    EXPECT_FALSE(looksLikeImapUrl("imapsx://x"));
}
