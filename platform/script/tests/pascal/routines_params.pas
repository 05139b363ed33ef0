program RoutinesParams;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var a, b: Integer; s: String;

procedure Swap(var x, y: Integer);
var t: Integer;
begin
  t := x; x := y; y := t;
end;

procedure GetPair(out x, y: Integer);
begin
  x := 10; y := 20;
end;

function Greet(const name: String; const greeting: String = 'Hello'; const tail: String = '.'): String;
begin
  Result := greeting + ', ' + name + tail;
end;

procedure Append(var s: String);
begin
  s := s + '+';
end;

function Twice(n: Integer): Integer;
begin
  Result := n * 2;
end;

procedure Untouched(n: Integer);
begin
  n := 999;
end;
begin
  a := 1; b := 2;
  Swap(a, b);
  WriteLn(IntToStr(a) + ' ' + IntToStr(b));
  GetPair(a, b);
  WriteLn(IntToStr(a) + ' ' + IntToStr(b));
  WriteLn(Greet('Ann') + ' / ' + Greet('Ann', 'Hi') + ' / ' + Greet('Ann', 'Hey', '!'));
  s := 'x';
  Append(s);
  Append(s);
  WriteLn(s);
  WriteLn(IntToStr(Twice(Twice(3))));
  Untouched(a);
  WriteLn(IntToStr(a));
end.
