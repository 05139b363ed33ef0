program RoutinesNested;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
function Outer(n: Integer): Integer;
var total: Integer;

  procedure Add(k: Integer);

    procedure AddTwice;
    begin
      total := total + k * 2;
    end;

  begin
    total := total + k;
    AddTwice;
  end;

begin
  total := 0;
  Add(n);
  Add(1);
  Result := total;
end;

function Counter: String;
var i: Integer;

  function Next: Integer;
  begin
    Inc(i);
    Result := i;
  end;

begin
  i := 0;
  Result := IntToStr(Next) + IntToStr(Next) + IntToStr(Next);
end;
begin
  WriteLn(IntToStr(Outer(3)));
  WriteLn(Counter);
end.
