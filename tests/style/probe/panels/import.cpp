// import.cpp - a panel that reaches a client header through #import, through a header unit's import
// and through the digraph of "#", beside imports that are allowed and one in a comment.
#import "../client/probe_client.h"
#import <client/probe_client.h>
import "../client/probe_client.h";
export import <probe_client.h>;
#import "probe_base.h"
import <probe_panel.h>;
// #import "../client/probe_client.h"
%:include "../client/probe_client.h"
#include /* a comment between */ "../client/probe_client.h"
