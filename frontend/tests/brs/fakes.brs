' Player objects for running a generated autorun.brs in the interpreter. Every call that
' changes the screen prints one "CALL" line; the scenario's events are handed out by FakeWait.

Function FakeLog(line As String)
    print "CALL " + line
End Function

Function FakeJson(v) As String
    return FormatJson(v)
End Function

Function FakeRectText(r) As String
    if type(r) <> "roAssociativeArray" then return "?"
    return FakeJson(r.x) + "," + FakeJson(r.y) + "," + FakeJson(r.w) + "," + FakeJson(r.h)
End Function

Function FakeType(v) As String
    t = type(v)
    if t = "roAssociativeArray" and v.DoesExist("__type") then return v.__type
    ' The player hands out boxed strings.
    if t = "String" then return "roString"
    return t
End Function

Function FakeRunning() As Boolean
    g = GetGlobalAA()
    return g.fakeNext < g.fakeEvents.Count()
End Function

Function FakeWait(timeout, port)
    g = GetGlobalAA()
    ev = g.fakeEvents[g.fakeNext]
    g.fakeNext = g.fakeNext + 1
    print "EVENT " + FakeJson(g.fakeNext)
    return FakeEvent(ev)
End Function

Function FakeSleep(ms)
    FakeLog("Sleep " + FakeJson(ms))
End Function

Function FakeCreateObject(name As String, kind As String, a = invalid, b = invalid, c = invalid, d = invalid)
    g = GetGlobalAA()
    if g.fakeFail.DoesExist(name) then return invalid
    o = { __type: kind, name: name }
    if kind = "roRectangle" then
        o.x = a
        o.y = b
        o.w = c
        o.h = d
    else if kind = "roRtspStream" then
        if Left(a, 4) = "bad:" then return invalid
        o.url = a
    else if kind = "roByteArray" then
        return CreateObject("roByteArray")
    else if kind = "roHtmlWidget" then
        o.config = b
        FakeLog(name + ".Create " + FakeRectText(a) + " " + FakeJson(b.url))
    else if kind = "roImageWidget" then
        FakeLog(name + ".Create " + FakeRectText(a))
    else if kind = "roVideoPlayer" then
        g.fakeIdentity = g.fakeIdentity + 1
        o.identity = g.fakeIdentity
    else if kind = "roHttpServer" then
        FakeLog(name + ".Create port " + FakeJson(a.port))
    end if
    o.SetPort = FakeNoop
    o.SetRectangle = FakeSetRectangle
    o.Show = FakeShow
    o.Hide = FakeHide
    o.SetUrl = FakeSetUrl
    o.InjectJavaScript = FakeInject
    o.SetTransform = FakeSetTransform
    o.DisplayFile = FakeDisplayFile
    o.PlayFile = FakePlayFile
    o.Stop = FakeStop
    o.GetIdentity = FakeGetIdentity
    o.SetMode = FakeSetMode
    o.SetPowerSaveMode = FakeSetPowerSaveMode
    o.SetGraphicsZorder = FakeSetGraphicsZorder
    o.SendRawMessage = FakeSendRawMessage
    o.BindToLocalPort = FakeBind
    o.AddGetFromEvent = FakeAddGet
    g.fakeObjects[name] = o
    return o
End Function

Function FakeNoop(a = invalid)
    return true
End Function

Function FakeSetRectangle(r)
    FakeLog(m.name + ".SetRectangle " + FakeRectText(r))
End Function

Function FakeShow()
    FakeLog(m.name + ".Show")
End Function

Function FakeHide()
    FakeLog(m.name + ".Hide")
End Function

Function FakeSetUrl(u)
    FakeLog(m.name + ".SetUrl " + FakeJson(u))
End Function

Function FakeInject(s)
    FakeLog(m.name + ".InjectJavaScript " + s)
End Function

Function FakeSetTransform(t)
    FakeLog(m.name + ".SetTransform " + FakeJson(t))
End Function

Function FakeDisplayFile(aa)
    FakeLog(m.name + ".DisplayFile " + FakeJson(aa.filename) + " " + FakeJson(aa.mode))
End Function

Function FakePlayFile(aa)
    t = ""
    if aa.DoesExist("transform") then t = " " + FakeJson(aa.transform)
    FakeLog(m.name + ".PlayFile " + FakeJson(aa.rtsp.url) + " " + FakeJson(aa.loopmode) + t)
End Function

Function FakeStop()
    FakeLog(m.name + ".Stop")
End Function

Function FakeGetIdentity()
    return m.identity
End Function

Function FakeSetMode(mode)
    FakeLog(m.name + ".SetMode " + FakeJson(mode))
    return true
End Function

Function FakeSetPowerSaveMode(output, on)
    FakeLog(m.name + ".SetPowerSaveMode " + FakeJson(output) + " " + FakeJson(on))
End Function

Function FakeSetGraphicsZorder(z)
    FakeLog(m.name + ".SetGraphicsZorder " + FakeJson(z))
End Function

Function FakeSendRawMessage(bytes)
    FakeLog(m.name + ".SendRawMessage " + bytes.ToHexString())
End Function

Function FakeBind(port)
    FakeLog(m.name + ".BindToLocalPort " + FakeJson(port))
    return true
End Function

Function FakeAddGet(aa)
    FakeLog(m.name + ".AddGetFromEvent " + FakeJson(aa.url_path))
    return true
End Function

' Events of the scenario, built from plain associative arrays.
Function FakeEvent(ev)
    e = { __type: ev.type, ev: ev, status: invalid, body: invalid, headers: [] }
    e.GetData = FakeEventData
    e.GetString = FakeEventString
    e.GetInt = FakeEventInt
    e.GetSourceIdentity = FakeEventSource
    e.GetRequestParams = FakeEventParams
    e.SetResponseBodyString = FakeSetBody
    e.AddResponseHeader = FakeAddHeader
    e.SendResponse = FakeSendResponse
    return e
End Function

Function FakeEventData()
    return m.ev.data
End Function

Function FakeEventString()
    return m.ev.text
End Function

Function FakeEventInt()
    return m.ev.code
End Function

Function FakeEventSource()
    return GetGlobalAA().fakeObjects[m.ev.source].identity
End Function

Function FakeEventParams()
    return m.ev.params
End Function

Function FakeSetBody(s)
    m.body = s
End Function

Function FakeAddHeader(k, v)
    m.headers.Push(k + ": " + v)
End Function

Function FakeSendResponse(status)
    print "RESPONSE " + FakeJson(status) + " " + FakeJson(m.headers) + " " + m.body
End Function
