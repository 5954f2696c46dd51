#pragma once
// How many times this process has asked libjack for a client (jack_client_open), by
// anyone: the test program's own definition of jack_client_open counts each call and
// hands it on to libjack's.

int jackClientOpens();
