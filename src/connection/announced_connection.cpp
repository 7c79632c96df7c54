#include "connection/announced_connection.h"

namespace quav {

bool IsAnnouncedPort(const std::string& text)
{
    return text.rfind(kAnnouncedPortPrefix, 0) == 0;
}

Connection AnnouncedConnection(const AnnouncedPrinter& printer)
{
    Connection connection;
    connection.label = printer.instance;
    connection.name = kAnnouncedPortPrefix + printer.instance;
    connection.target = printer.FirstAddressTarget();
    connection.type = ConnectionType::Network;
    connection.line = LineRules::None;
    return connection;
}

}  // namespace quav
