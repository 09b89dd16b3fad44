/*
 * Job methods with empty bodies except log, which appends under the mutex; jobLog forwards there.
 */
#include "app/app.h"

namespace cvl {

void App::start(Task, const std::string&) {}
void App::log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex);
    logLines.push_back(line);
}
void App::jobLog(const std::string& line) { log(line); }
void App::takeJobResult() {}
void App::runJob(JobData) {}

} // namespace cvl
