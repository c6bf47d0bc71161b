// A small X session manager for the end-to-end tests, on libSM's manager side.
// It listens on a local socket only and does what its standard input says,
// one command a line, to every registered client; it reports what the
// clients do on standard output, one event a line.
//
// First line out: "listening <value for SESSION_MANAGER>".
// Commands:
//   save <global|local|both> <shutdown 0|1> <none|errors|any> <fast 0|1>
//   vanish-after-save <same four>   sends the SaveYourself, then exits at once
//   die | cancel | complete | interact | phase2
//   fatal-error                     an ICE error message that ends the connection
// Events:
//   registered <client id>, save-yourself-done <0|1>, interact-request,
//   interact-done <cancel 0|1>, phase2-request, save-yourself-request,
//   properties <names...>, closed, lost, error <text>
// Every command is answered with "ok <command>" once it has been sent.

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEmsg.h>
#include <X11/ICE/ICEproto.h>
#include <X11/SM/SMlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

// Accepted ICE connections, whether or not a client has registered on them. main adds them and
// takes them out once IceProcessMessages returns anything but success.
std::vector<IceConn> g_connections;
// Clients that have completed registration, and so the ones that commands go to.
std::vector<SmsConn> g_clients;

void report(const std::string &line)
{
    // The flush matters because stdout is fully buffered when it is a pipe, and a test waiting for
    // the event would hang.
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Local connections only: the tests share the machine.
Bool isLocalHost(char *hostName)
{
    // ICE passes the name as transport/host, so a name starting with "local/" is accepted, while
    // one starting with "tcp/" or a null name is refused.
    return hostName && std::strncmp(hostName, "local/", 6) == 0 ? True : False;
}

// Takes the client off the command list without freeing it; SmsCleanUp has to follow. A client
// that never registered is not in the list, and the call then changes nothing.
void forget(SmsConn client)
{
    g_clients.erase(std::remove(g_clients.begin(), g_clients.end(), client), g_clients.end());
}

// Accepts the client under a newly generated ID, even if it brought an earlier one; previousId
// just decides whether the first save is sent. Returning 0 refuses the registration. Both ID
// strings are freed here on either path.
Status onRegisterClient(SmsConn client, SmPointer, char *previousId)
{
    char *id = SmsGenerateClientID(client);
    if (!id) {
        std::free(previousId);
        return 0;
    }
    SmsRegisterClientReply(client, id);
    report(std::string("registered ") + id);
    std::free(id);
    g_clients.push_back(client);
    // A new client gets a first local save right away, as the protocol asks.
    if (!previousId) {
        // The client answers this save too, so a test can see save-yourself-done before it has
        // sent any command.
        SmsSaveYourself(client, SmSaveLocal, False, SmInteractStyleNone, False);
    }
    std::free(previousId);
    return 1;
}

// Like the other request callbacks, this one reports and sends nothing back. The test decides
// when, or whether, to answer with the interact command.
void onInteractRequest(SmsConn, SmPointer, int)
{
    report("interact-request");
}

void onInteractDone(SmsConn, SmPointer, Bool cancelShutdown)
{
    report(std::string("interact-done ") + (cancelShutdown ? "1" : "0"));
}

void onSaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool)
{
    report("save-yourself-request");
}

void onPhase2Request(SmsConn, SmPointer)
{
    report("phase2-request");
}

// SmsSaveComplete is not sent from here; the client waits until the test gives the complete
// command.
void onSaveYourselfDone(SmsConn, SmPointer, Bool success)
{
    report(std::string("save-yourself-done ") + (success ? "1" : "0"));
}

void onCloseConnection(SmsConn client, SmPointer, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    // Fetched before SmsCleanUp, which frees the client that holds it.
    IceConn connection = SmsGetIceConnection(client);
    forget(client);
    SmsCleanUp(client);
    // Without this, IceCloseConnection could negotiate the shutdown with the other side instead of
    // closing at once. This runs inside IceProcessMessages, whose status then tells main to drop
    // the connection from g_connections.
    IceSetShutdownNegotiation(connection, False);
    IceCloseConnection(connection);
    report("closed");
}

// The array and its properties belong to this callback, so each name is copied before its property
// is freed. Two properties named Program and UserID give "properties Program UserID"; the values
// are not kept.
void onSetProperties(SmsConn, SmPointer, int count, SmProp **properties)
{
    std::string names = "properties";
    for (int i = 0; i < count; ++i) {
        names += std::string(" ") + properties[i]->name;
        SmFreeProperty(properties[i]);
    }
    std::free(properties);
    report(names);
}

void onDeleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i) {
        std::free(names[i]);
    }
    std::free(names);
}

// No properties are stored, so the answer is an empty list; the client still gets its reply.
void onGetProperties(SmsConn client, SmPointer)
{
    SmsReturnProperties(client, 0, nullptr);
}

// libSM calls this for each new client to learn which callbacks to use. Every bit in the mask has
// its callback set below, and the two must be changed together. Returning 1 accepts the client.
Status onNewClient(SmsConn, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = onRegisterClient;
    callbacks->interact_request.callback = onInteractRequest;
    callbacks->interact_done.callback = onInteractDone;
    callbacks->save_yourself_request.callback = onSaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = onPhase2Request;
    callbacks->save_yourself_done.callback = onSaveYourselfDone;
    callbacks->close_connection.callback = onCloseConnection;
    callbacks->set_properties.callback = onSetProperties;
    callbacks->delete_properties.callback = onDeleteProperties;
    callbacks->get_properties.callback = onGetProperties;
    // This pointer would come back as the SmPointer argument; the callbacks work on the globals
    // and ignore it.
    callbacks->register_client.manager_data = nullptr;
    callbacks->interact_request.manager_data = nullptr;
    callbacks->interact_done.manager_data = nullptr;
    callbacks->save_yourself_request.manager_data = nullptr;
    callbacks->save_yourself_phase2_request.manager_data = nullptr;
    callbacks->save_yourself_done.manager_data = nullptr;
    callbacks->close_connection.manager_data = nullptr;
    callbacks->set_properties.manager_data = nullptr;
    callbacks->delete_properties.manager_data = nullptr;
    callbacks->get_properties.manager_data = nullptr;
    return 1;
}

// A client that goes away is reported, not fatal.
void onIoError(IceConn) {}

// Reads the four words after the command: "global 1 any 0" gives SmSaveGlobal, True,
// SmInteractStyleAny and False. Any nonzero number counts as True. On false some outputs may
// already be set, so the caller must not use them.
bool parseSave(std::istringstream &in, int &type, Bool &shutdown, int &style, Bool &fast)
{
    std::string typeName, styleName;
    int isShutdown = 0, isFast = 0;
    if (!(in >> typeName >> isShutdown >> styleName >> isFast)) {
        return false;
    }
    if (typeName == "global") {
        type = SmSaveGlobal;
    } else if (typeName == "local") {
        type = SmSaveLocal;
    } else if (typeName == "both") {
        type = SmSaveBoth;
    } else {
        return false;
    }
    if (styleName == "none") {
        style = SmInteractStyleNone;
    } else if (styleName == "errors") {
        style = SmInteractStyleErrors;
    } else if (styleName == "any") {
        style = SmInteractStyleAny;
    } else {
        return false;
    }
    shutdown = isShutdown ? True : False;
    fast = isFast ? True : False;
    return true;
}

// Sends what ICE still holds in its output buffers, so that "ok" is not reported for a message
// that has not left.
void flushAll()
{
    for (IceConn connection : g_connections) {
        IceFlush(connection);
    }
}

// Carries out one line, given without its newline. A bad save or an unknown command is answered
// with an error and no "ok". With no registered client the loops do nothing and "ok" still
// follows; an empty line is also answered with "ok".
void runCommand(const std::string &line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    int type = 0, style = 0;
    Bool shutdown = False, fast = False;
    // A copy, so the loops below do not depend on g_clients staying unchanged while they send.
    const auto all = g_clients;
    if (command == "save" || command == "vanish-after-save") {
        if (!parseSave(in, type, shutdown, style, fast)) {
            report("error bad save: " + line);
            return;
        }
        for (SmsConn client : all) {
            SmsSaveYourself(client, type, shutdown, style, fast);
        }
        if (command == "vanish-after-save") {
            // _exit does not write out ICE's buffers, so the save must be flushed first. No "ok"
            // follows this command; the end of the process takes its place.
            flushAll();
            // Gone without a word, as a killed manager is.
            _exit(0);
        }
    } else if (command == "die") {
        for (SmsConn client : all) {
            SmsDie(client);
        }
    } else if (command == "cancel") {
        for (SmsConn client : all) {
            SmsShutdownCancelled(client);
        }
    } else if (command == "complete") {
        for (SmsConn client : all) {
            SmsSaveComplete(client);
        }
    } else if (command == "interact") {
        for (SmsConn client : all) {
            SmsInteract(client);
        }
    } else if (command == "fatal-error") {
        for (SmsConn client : all) {
            IceConn connection = SmsGetIceConnection(client);
            // Claims that the last message received was a Ping in a bad state. Major opcode 0 is
            // ICE itself, and the final 0 means no extra data follows. The connection is not
            // closed here: main notices when the client drops it.
            IceErrorHeader(connection, 0, ICE_Ping, IceLastReceivedSequenceNumber(connection),
                           IceFatalToConnection, IceBadState, 0);
        }
    } else if (command == "phase2") {
        for (SmsConn client : all) {
            SmsSaveYourselfPhase2(client);
        }
    } else if (!command.empty()) {
        report("error unknown command: " + line);
        return;
    }
    flushAll();
    report("ok " + command);
}

} // namespace

int main()
{
    // Writing to a client that has gone must fail with an error instead of killing the manager.
    std::signal(SIGPIPE, SIG_IGN);
    // ICE's default handler exits the process. One that returns lets IceProcessMessages report the
    // I/O error to main's loop.
    IceSetIOErrorHandler(onIoError);

    char error[256] = {};
    // Registers the session protocol with ICE, so it has to come before any connection is
    // accepted.
    if (!SmsInitialize("velkor-tests", "1.0", onNewClient, nullptr, isLocalHost, sizeof error,
                       error)) {
        report(std::string("error SmsInitialize: ") + error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        report(std::string("error IceListenForConnections: ") + error);
        return 1;
    }
    std::vector<IceListenObj> local;
    std::string address;
    for (int i = 0; i < listenCount; ++i) {
        // Set on all listeners, but just the local ones are kept for polling, so nothing is
        // accepted on the others.
        IceSetHostBasedAuthProc(listeners[i], isLocalHost);
        char *id = IceGetListenConnectionString(listeners[i]);
        if (id && std::strncmp(id, "local/", 6) == 0) {
            local.push_back(listeners[i]);
            // Two local addresses A and B are joined as "A,B", the list form that SESSION_MANAGER
            // takes.
            address += (address.empty() ? "" : ",") + std::string(id);
        }
        std::free(id);
    }
    if (local.empty()) {
        report("error no local transport");
        return 1;
    }
    // The sockets are already listening, so a client started after reading this line can connect.
    report("listening " + address);

    std::string input;
    for (;;) {
        // Rebuilt each round in a fixed order: standard input, listeners, connections. The index
        // at walks the results in that same order below.
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (IceListenObj listener : local) {
            fds.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        }
        // The copy keeps entries and poll results aligned: a connection accepted in this round is
        // first polled in the next, and erasing from g_connections does not disturb the loop.
        const auto connections = g_connections;
        for (IceConn connection : connections) {
            fds.push_back({IceConnectionNumber(connection), POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        std::size_t at = 0;
        // Any event counts, including a hang-up, after which read returns 0 and the loop ends.
        if (fds[at++].revents) {
            char buffer[512];
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0) {
                break; // the test has gone
            }
            input.append(buffer, std::size_t(count));
            // A read can hold several commands or part of one: "cancel\ndie\nsa" runs cancel and
            // die, and "sa" stays in input until the rest arrives.
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                runCommand(line);
            }
        }
        for (IceListenObj listener : local) {
            if (fds[at++].revents) {
                IceAcceptStatus status;
                // The ICE handshake is still pending at this point; later IceProcessMessages calls
                // carry it on.
                IceConn connection = IceAcceptConnection(listener, &status);
                if (connection) {
                    g_connections.push_back(connection);
                }
            }
        }
        for (IceConn connection : connections) {
            if (!fds[at++].revents) {
                continue;
            }
            const IceProcessMessagesStatus status =
                IceProcessMessages(connection, nullptr, nullptr);
            // The client went away without closing its session, so onCloseConnection did not run
            // and its cleanup is done here.
            if (status == IceProcessMessagesIOError) {
                // Iterates over a copy because forget erases from g_clients.
                for (SmsConn client : std::vector<SmsConn>(g_clients)) {
                    if (SmsGetIceConnection(client) == connection) {
                        forget(client);
                        SmsCleanUp(client);
                    }
                }
                IceSetShutdownNegotiation(connection, False);
                IceCloseConnection(connection);
                report("lost");
            }
            // Also covers a connection that onCloseConnection has just closed. The pointer is
            // merely compared here, as the connection may already be freed.
            if (status != IceProcessMessagesSuccess) {
                g_connections.erase(
                    std::remove(g_connections.begin(), g_connections.end(), connection),
                    g_connections.end());
            }
        }
    }
    // Reached when standard input ends. Frees the whole array, including the listeners that were
    // not polled.
    IceFreeListenObjs(listenCount, listeners);
    return 0;
}
